/*
 * Pins down how skin settings are read from ini files: which line a section and key select, how
 * the text is trimmed and cut, and how it becomes numbers, colours, rectangles, points and sizes.
 * The fixture's tests write UTF-8 text out as GBK, read it back by path, and expect UTF-8 again.
 * Missing files, sections and keys give an empty or zero value, so the tables list such cases
 * beside the good ones.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "util/CodePage.h"
#include "util/SkinIni.h"

namespace {

namespace fs = std::filesystem;

class SkinIniTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep folders apart when several tests run at the same
        // time.
        m_dir = fs::temp_directory_path() /
                ("skinini-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir / "skin" / "Lobby");
        m_file = (m_dir / "skin" / "Lobby" / "config.ini").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Writes the UTF-8 text as the GBK file the readers take.
    void WriteGbk(const std::string& utf8) {
        // Binary mode keeps the line ends as the test wrote them, so "\r\n" and "\n" can be mixed
        // in one file.
        std::ofstream(m_file, std::ios::binary) << Utf8ToAnsi(utf8);
    }

    fs::path m_dir;
    std::string m_file;
};

TEST_F(SkinIniTest, ReadsAsThePrivateProfileReader) {
    WriteGbk(
        "top=outside\r\n"
        "[Config]\r\n"
        "Title=  大厅 标题  \r\n"
        "quoted=\"  padded  \"\r\n"
        "single='x'\r\n"
        "half=\"open\n"
        "mixed=\"a'\n"
        "eq=a=b\n"
        "  spaced key  =  v  \n"
        "; comment=no\n"
        "noequals\n"
        "dup=first\n"
        "dup=second\n"
        "empty=\n"
        "\t[ 频道 ]\n"
        "系统=1,2,3\n"
        "[config]\n"
        "late=not read\n"
        // 乚 is 81 5D in GBK: its trail byte is the code of ']'.
        "[乚]\n"
        "key=trail\n"
        "[乚x]y]\n"
        "key=first bracket\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Section and key names match in either case, and blanks around names and values are dropped.
    // One pair of matching quotes is removed and the blanks inside it stay, while a lone or mixed
    // quote is part of the value. A line splits at its first '=', so "eq=a=b" gives "a=b".
    const Case cases[] = {
        {"config", "title", "大厅 标题"},
        {"CONFIG", "TITLE", "大厅 标题"},
        {"config", "quoted", "  padded  "},
        {"config", "single", "x"},
        {"config", "half", "\"open"},
        {"config", "mixed", "\"a'"},
        {"config", "eq", "a=b"},
        {"config", "spaced key", "v"},
        {"config", "; comment", ""},
        {"config", "noequals", ""},
        {"config", "dup", "first"},
        {"config", "empty", ""},
        {"频道", "系统", "1,2,3"},
        {"config", "late", ""},  // only the first section of a name counts
        {"config", "top", ""},
        {"", "top", ""},
        {"missing", "title", ""},
        {"config", "missing", ""},
        {"乚", "key", "trail"},
        {"乚x", "key", "first bracket"},  // the first ']' that is a character of its own
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IniReadString(c.section, c.key, m_file), c.value) << c.section << "/" << c.key;
    }
    EXPECT_EQ(IniReadString("config", "title", m_file + ".missing"), "");
    // Paths written with '\' as the data writes them.
    const std::string windowsStyle = m_dir.string() + "/skin\\Lobby\\config.ini";
    EXPECT_EQ(IniReadString("config", "eq", windowsStyle), "a=b");
}

TEST_F(SkinIniTest, StringsAreCutAtTheBuffer) {
    // The default buffer keeps 1023 bytes of a value, so 1100 letters are cut to 1023.
    const std::string ascii(1100, 'a');
    // 1023 bytes would end in the middle of the 512th character.
    std::string wide;
    for (int i = 0; i < 600; ++i) wide += "宋";
    WriteGbk("[s]\nascii=" + ascii + "\nwide=" + wide + "\n");
    EXPECT_EQ(IniReadString("s", "ascii", m_file), ascii.substr(0, 1023));
    // 宋 takes two bytes in GBK, so 511 whole characters fill 1022 bytes and the odd byte left over
    // is not used. The result is UTF-8, where the same character takes three bytes, hence 511 * 3.
    EXPECT_EQ(IniReadString("s", "wide", m_file), wide.substr(0, 511 * 3));
    std::string value;
    // A size of 4 leaves three characters of text. The return value tells a found key from a
    // missing one, which the empty string of IniReadString cannot do.
    EXPECT_TRUE(ReadProfileString("s", "ascii", m_file, 4, value));
    EXPECT_EQ(value, "aaa");
    EXPECT_FALSE(ReadProfileString("s", "nokey", m_file, 4, value));
}

TEST_F(SkinIniTest, Numbers) {
    WriteGbk("[n]\na=42\nb= -5 \nc=0x10\nd=12abc\ne=abc\nf=99999999999\n");
    struct Case {
        const char* key;
        int value;
    };
    // Reading stops at the first character that is no digit: "0x10" gives 0 and "12abc" gives 12.
    // A number too large for int stops at INT_MAX and does not wrap.
    const Case cases[] = {{"a", 42}, {"b", -5},      {"c", 0},      {"d", 12},
                          {"e", 0},  {"f", INT_MAX}, {"missing", 0}};
    for (const Case& c : cases) EXPECT_EQ(IniReadInt("n", c.key, m_file), c.value) << c.key;
}

TEST_F(SkinIniTest, Colours) {
    const std::string longColour = std::string(58, '0') + "1,2,3,4";  // 65 characters
    WriteGbk(
        "[c]\nred=255,0,0\ntwo=255,0\nfour=255,0,0,0\nbig=300,0,0\ngap=1,,3\n"
        "blanks= 0, 128 ,255\nneg=-1,0,0\nwords=a,b,c\nlong=" +
        longColour + "\n");
    struct Case {
        const char* key;
        COLORREF colour;
    };
    // Red is the low byte of a COLORREF, so 0x0000FF is pure red. Each part keeps its low eight
    // bits: 300 becomes 44 and -1 becomes 255. An empty part counts as 0, but a colour without
    // exactly three parts is 0 as a whole. "long" passes because the cut drops its fourth part.
    const Case cases[] = {
        {"red", 0x0000FF},
        {"two", 0},
        {"four", 0},
        {"big", RGB(44, 0, 0)},
        {"gap", RGB(1, 0, 3)},
        {"blanks", RGB(0, 128, 255)},
        {"neg", RGB(255, 0, 0)},
        {"words", 0},
        {"long", RGB(1, 2, 3)},  // read with 63 characters: "0...01,2,3"
        {"missing", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IniReadColor("c", c.key, m_file), c.colour) << c.key;
    EXPECT_EQ(ToQColor(RGB(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(ToQColor(IniReadColor("c", "red", m_file)), QColor(Qt::red));
}

TEST_F(SkinIniTest, RectanglesPointsAndSizes) {
    WriteGbk(
        "[r]\nrc=10,20,100,30\nthree=1,2,3\nfive=1,2,3,4,5\nhuge=2147483647,0,1,0\n"
        "namept=5,-6\none=5\nunitsize=7,8\ngridsize=7,8,9\n");
    struct RectCase {
        const char* key;
        Rect rect;
    };
    // The file holds left, top, width and height, while Rect holds edges: 10 + 100 = 110 and 20 +
    // 30 = 50. In "huge" the right edge, INT_MAX + 1, wraps to INT_MIN. Three or five numbers give
    // an empty Rect.
    const RectCase rects[] = {
        {"rc", {10, 20, 110, 50}},          {"three", {}},   {"five", {}},
        {"huge", {INT_MAX, 0, INT_MIN, 0}}, {"missing", {}},
    };
    for (const RectCase& c : rects) EXPECT_EQ(IniReadRect("r", c.key, m_file), c.rect) << c.key;
    const Rect rc = IniReadRect("r", "rc", m_file);
    EXPECT_EQ(rc.Width(), 100);
    EXPECT_EQ(rc.Height(), 30);
    EXPECT_EQ(rc.ToQRect(), QRect(10, 20, 100, 30));

    // Points and sizes need exactly two numbers; one, three or four give zeros, not a partial
    // value.
    EXPECT_EQ(IniReadPoint("r", "namept", m_file), QPoint(5, -6));
    EXPECT_EQ(IniReadPoint("r", "one", m_file), QPoint(0, 0));
    EXPECT_EQ(IniReadPoint("r", "rc", m_file), QPoint(0, 0));
    EXPECT_EQ(IniReadSize("r", "unitsize", m_file), QSize(7, 8));
    EXPECT_EQ(IniReadSize("r", "gridsize", m_file), QSize(0, 0));
    EXPECT_EQ(IniReadSize("r", "missing", m_file), QSize(0, 0));
}

}  // namespace

namespace {

TEST(SkinIniPath, DataPathsAreFoundWithoutRegardToCase) {
    namespace fs = std::filesystem;
    // This test stands outside the fixture, so it makes and removes a folder of its own.
    const fs::path dir = fs::temp_directory_path() / ("skinini-case-" + std::to_string(getpid()));
    fs::create_directories(dir / "Skin" / "Lobby");
    std::ofstream(dir / "Skin" / "Lobby" / "Config.ini", std::ios::binary) << "[config]\nw=7\n";
    // Both the case and the separators differ from the names on disk, so on a case-sensitive file
    // system opening the path as written would fail.
    const std::string dataPath = dir.string() + "\\skin\\LOBBY\\config.ini";
    EXPECT_EQ(IniReadInt("config", "w", dataPath), 7);
    fs::remove_all(dir);
}

}  // namespace
