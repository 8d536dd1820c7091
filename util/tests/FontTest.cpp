/*
 * Checks how a font text such as "宋体,12,1" becomes a QFont, which installed face it then resolves
 * to, and how fonts are cached. CreateFontFromSpec parses a text into a font the caller owns,
 * while GetFont and GetPointFont hand out shared fonts that stay until FreeFonts or
 * FreePointFonts. Those caches outlive a single test, so the tests that use them empty them before
 * and after. The last test needs other sets of installed fonts and therefore asks a separate probe
 * process.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QProcess>
#include <QTemporaryDir>

#include "util/Font.h"

namespace {

// The fields are face, pixel size, bold, underline and italic. The first three are required, later
// ones default to off, and extra ones are ignored. A flag counts only when it is 1, so "12,2,2,2"
// gives a plain font, and a size of -14 means 14 pixels.
TEST(Font, CreateFontFromSpec) {
    struct Case {
        std::string spec;
        bool made;
        std::string face;
        int pixels;
        // Text that is not bold gets QFont::Thin, not QFont::Normal.
        int weight;
        bool underline;
        bool italic;
    };
    // A face name is cut to 31 characters, but a Chinese one to 15. Those 15 take 45 bytes in
    // UTF-8, so the limit does not count UTF-8 bytes, and the cut falls between characters.
    const std::string longFace(40, 'F');
    std::string longChinese;
    for (int i = 0; i < 20; ++i) longChinese += "宋";
    const Case cases[] = {
        {"宋体,12,0", true, "宋体", 12, QFont::Thin, false, false},
        {"宋体,12,1,1", true, "宋体", 12, QFont::Bold, true, false},
        {"宋体,24,1,0,1", true, "宋体", 24, QFont::Bold, false, true},
        {"宋体,13,0,1,1,1,1", true, "宋体", 13, QFont::Thin, true, true},
        {"宋体,12,2,2,2", true, "宋体", 12, QFont::Thin, false, false},
        {"宋体,-14,0", true, "宋体", 14, QFont::Thin, false, false},
        {"宋体, 12, 1", true, "宋体", 12, QFont::Bold, false, false},
        {longFace + ",12,0", true, longFace.substr(0, 31), 12, QFont::Thin, false, false},
        {longChinese + ",12,0", true, longChinese.substr(0, 15 * 3), 12, QFont::Thin, false, false},
        {"宋体,12", false, "", 0, 0, false, false},
        {"宋体", false, "", 0, 0, false, false},
        {"", false, "", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        const std::unique_ptr<QFont> font = CreateFontFromSpec(c.spec);
        ASSERT_EQ(font != nullptr, c.made);
        if (!font) continue;
        EXPECT_EQ(font->family().toStdString(), c.face);
        EXPECT_EQ(font->pixelSize(), c.pixels);
        EXPECT_EQ(font->weight(), c.weight);
        EXPECT_EQ(font->underline(), c.underline);
        EXPECT_EQ(font->italic(), c.italic);
    }
}

TEST(Font, SongTiFallsBackToTheInstalledCjkFace) {
    const std::unique_ptr<QFont> font = CreateFontFromSpec("宋体,12,0");
    ASSERT_NE(font, nullptr);
    // QFont::family returns the name that was asked for; QFontInfo tells which face is really
    // used.
    EXPECT_EQ(QFontInfo(*font).family(), "WenQuanYi Micro Hei");
    EXPECT_EQ(QFontInfo(*font).pixelSize(), 12);
    const QFontMetrics metrics(*font);
    EXPECT_TRUE(metrics.inFontUcs4(U'宋'));
    EXPECT_TRUE(metrics.inFontUcs4(U'厅'));
    // A full-width character is about as wide as the pixel size, so more than 12 means that both
    // characters take up room.
    EXPECT_GT(metrics.horizontalAdvance(QString::fromUtf8("大厅")), 12);
}

TEST(Font, GetFontCachesEachTextOnce) {
    FreeFonts();
    const QFont* first = GetFont("宋体,12,0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetFont("宋体,12,0"), first);
    // The cache key is the text as written: the extra space makes a second entry, though the two
    // fonts compare equal.
    const QFont* blank = GetFont("宋体, 12,0");
    ASSERT_NE(blank, nullptr);
    EXPECT_NE(blank, first);
    EXPECT_EQ(*blank, *first);
    EXPECT_EQ(GetFont("宋体, 12,0"), blank);
    EXPECT_NE(GetFont("宋体,12,1"), first);
    EXPECT_EQ(GetFont("宋体,12"), nullptr);
    // Asking again for a text that makes no font must give null again.
    EXPECT_EQ(GetFont("宋体,12"), nullptr);
    FreeFonts();
    // Only the contents are checked, since a new font may land at the address of a freed one.
    const QFont* again = GetFont("宋体,12,0");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pixelSize(), 12);
    FreeFonts();
}

TEST(Font, GetPointFont) {
    FreePointFonts();
    // The size is in tenths of a point: 120 is 12.0 and 125 is 12.5.
    const QFont& twelve = GetPointFont(120);
    EXPECT_EQ(&GetPointFont(120), &twelve);
    EXPECT_EQ(twelve.family(), QString::fromUtf8("宋体"));
    EXPECT_DOUBLE_EQ(twelve.pointSizeF(), 12.0);
    // The reference to the first font is read again after this call, so adding a size must not
    // move the fonts already handed out.
    const QFont& twelveHalf = GetPointFont(125);
    EXPECT_NE(&twelveHalf, &twelve);
    EXPECT_DOUBLE_EQ(twelveHalf.pointSizeF(), 12.5);
    EXPECT_EQ(QFontInfo(twelve).family(), "WenQuanYi Micro Hei");
    FreePointFonts();
}

// The family a font text resolves to in a process whose fonts are those of fonts.conf.
std::string ResolvedFamily(const QString& fontsConf, const QString& runtime, const QString& spec) {
    // Fontconfig reads its configuration once per process, so another set of fonts needs a new
    // process with the environment set before it starts.
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FONTCONFIG_FILE", fontsConf);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Qt's runtime folder in the test's own, which goes with it.
    env.insert("XDG_RUNTIME_DIR", runtime);
    probe.setProcessEnvironment(env);
    probe.start(FONT_PROBE, {spec});
    // The returned text matches no expected family, so a probe that fails or hangs fails the
    // comparison.
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) return "probe failed";
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toStdString();
}

QString FontFolder(const QString& family) {
    QProcess match;
    match.start("fc-match", {"-f", "%{file}", family});
    match.waitForFinished(30000);
    return QFileInfo(QString::fromUtf8(match.readAllStandardOutput())).absolutePath();
}

// A machine with only Noto Sans CJK SC (a Debian desktop) and one with WenQuanYi Micro Hei as
// well: under the first the installed WenQuanYi file is read under Noto's family name.
TEST(Font, SongTiTakesTheCjkFaceThatIsInstalled) {
    const QString wqy = FontFolder("WenQuanYi Micro Hei");
    // DejaVu Sans has no Chinese characters, so each configuration also offers a face that would
    // be the wrong choice.
    const QString dejavu = FontFolder("DejaVu Sans");
    ASSERT_FALSE(wqy.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each configuration has a cache of its own: a renamed family is cached under its new name.
    const struct {
        const char* name;
        const char* rename;
        const char* family;
    } cases[] = {
        {"noto only", "Noto Sans CJK SC", "Noto Sans CJK SC"},
        {"both", nullptr, "WenQuanYi Micro Hei"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString conf = "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" + wqy + "</dir>\n<dir>" +
                       dejavu + "</dir>\n<cachedir>" + dir.filePath(c.name) + "</cachedir>\n";
        // The rule works while font files are scanned and replaces the family name, so the
        // WenQuanYi name is not to be found in that process.
        if (c.rename != nullptr) {
            conf += QString(
                        "<match target=\"scan\"><test name=\"family\"><string>WenQuanYi "
                        "Micro Hei</string></test><edit name=\"family\" "
                        "mode=\"assign_replace\"><string>%1</string></edit></match>\n")
                        .arg(c.rename);
        }
        conf += "</fontconfig>\n";
        // The flag formats as 1 or 0, which gives each case a file of its own.
        const QString path = dir.filePath(QString("fonts-%1.conf").arg(c.rename != nullptr));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(conf.toUtf8());
        file.close();
        EXPECT_EQ(ResolvedFamily(path, dir.path(), "宋体,12,0"), c.family);
        EXPECT_EQ(ResolvedFamily(path, dir.path(), "宋体,14,1"), c.family);
    }
}

}  // namespace
