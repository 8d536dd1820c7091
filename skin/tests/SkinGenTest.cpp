/*
 * Runs the skin generator as a separate process on small JSON manifests and checks its exit code
 * and the files it leaves: images, config.ini texts and the folder tree. Most tests go through
 * RunSkinGen, which lays a look sheet beside the manifests; one starts the process itself so that
 * the sheet can be absent, and one only reads the skin beside the program. Refused input must give
 * exit code 1, which is distinct from the -1 that stands for a generator that did not run to its
 * end. Each run of a test writes into a temporary folder of its own, so tests share no files and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include "skin/tests/SkinFiles.h"
#include "skin/tests/SkinGenRun.h"
#include "util/CodePage.h"

namespace {

using SkinTest::DifferingPixels;
using SkinTest::Frame;
using SkinTest::Output;
using SkinTest::RunSkinGen;

// Reads the config back as raw bytes, because the manifest is UTF-8 while the font's name must
// come out in the encoding Utf8ToAnsi gives; decoding the file first would hide which of the two
// was written.
TEST(SkinGen, WritesEachFolderConfigInGbk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(RunSkinGen(dir, {{"msgbox.json", R"({
      "root": "resource",
      "folders": [{
        "path": "msgbox",
        "images": [{"file": "btn_ok.png", "frame": [30, 20], "columns": 4, "rows": 1}],
        "config": {"config": {"textcolor": "255,255,255", "font": "宋体,12,0"}}
      }]
    })"}}),
              0);
    // Four columns of 30 pixels and one row of 20 make one picture of 120 x 20.
    EXPECT_EQ(Output(dir, "resource/msgbox/btn_ok.png").size(), QSize(120, 20));
    QFile config(dir.filePath("out/resource/msgbox/config.ini"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray bytes = config.readAll();
    // Only the font's name tells the encodings apart; the key, commas and digits are ASCII and
    // have the same bytes in both.
    const std::string gbkFont = Utf8ToAnsi("font=宋体,12,0");
    // The line feed directly after the bracket matters: a carriage return between them would make
    // this fail.
    EXPECT_TRUE(bytes.contains("[config]\n"));
    EXPECT_TRUE(bytes.contains(QByteArray::fromStdString(gbkFont)));
    EXPECT_TRUE(bytes.contains("textcolor=255,255,255\n"));
}

// Entries written before looks existed: frame names and colours, no look.
const QByteArray kOldEntries = R"({"root": "", "folders": [{"path": "old", "images": [
  {"file": "btn_ok.png", "frame": [30, 20], "columns": 4, "rows": 1,
   "frames": ["normal", "hover", "pressed", "disabled"],
   "colors": ["10,20,30", "40,50,60", "70,80,90", "100,110,120"]},
  {"file": "check.png", "frame": [15, 15], "columns": 4, "rows": 2,
   "frames": ["off", "off hover", "off pressed", "off disabled",
              "on", "on hover", "on pressed", "on disabled"]},
  {"file": "bkg.png", "frame": [200, 120], "frames": ["the main window's background"]},
  {"file": "vip.png", "frame": [16, 16], "columns": 3, "frames": ["vip1", "vip2", "vip3"]}
]}]})";

// The same entries with every frame name that is not a state word replaced.
QByteArray Renamed(QByteArray manifest) {
    // QByteArray::replace edits the array in place, so the chain works on the by-value parameter
    // and kOldEntries stays as it was. The file name vip.png is untouched, since the replaced
    // words carry a digit.
    return manifest.replace("the main window's background", "x")
        .replace("vip1", "a")
        .replace("vip2", "b")
        .replace("vip3", "c");
}

// Draws the same entries three times: as they are, with the non-state names replaced, and with the
// names written on. The first two must match to the pixel, which shows that a free-text name does
// not leak into the picture; the third shows that the names do reach the generator.
TEST(SkinGen, OldEntriesComeOutTidyWithTheirStatesApartAndNoNames) {
    QTemporaryDir dir, renamed, debug;
    ASSERT_TRUE(dir.isValid() && renamed.isValid() && debug.isValid());
    ASSERT_EQ(RunSkinGen(dir, {{"old.json", kOldEntries}}), 0);
    ASSERT_EQ(RunSkinGen(renamed, {{"old.json", Renamed(kOldEntries)}}), 0);
    ASSERT_EQ(RunSkinGen(debug, {{"old.json", kOldEntries}}, {"--debug-names"}), 0);

    // The frame count is columns times rows of the entry, as in 4 x 2 = 8 for check.png; bkg.png
    // gives neither and has a single frame.
    const struct {
        const char* file;
        QSize frame;
        int frames;
    } images[] = {{"old/btn_ok.png", {30, 20}, 4},
                  {"old/check.png", {15, 15}, 8},
                  {"old/bkg.png", {200, 120}, 1},
                  {"old/vip.png", {16, 16}, 3}};
    for (const auto& image : images) {
        SCOPED_TRACE(image.file);
        const QImage strip = Output(dir, image.file);
        // A picture that could not be loaded is null, and two null pictures have no differing
        // pixels, so without this stop the comparison with the renamed run could pass on nothing.
        ASSERT_FALSE(strip.isNull());
        // Frames of one image can be told apart: states, or the variants of an icon strip.
        SkinTest::ExpectFramesApart(strip, image.frame, image.frames);
        // A name that is no state word changes nothing; the debug switch writes it.
        EXPECT_EQ(DifferingPixels(strip, Output(renamed, image.file), 0), 0);
        // Counted over the whole strip, not for each frame, and only pixels that change by more
        // than 10.
        EXPECT_GT(DifferingPixels(strip, Output(debug, image.file), 10), 20);
    }
    // An old entry's colour is still its frame's face.
    const QColor face = Output(dir, "old/btn_ok.png").pixelColor(15, 10);
    // The sampled pixel is the middle of the first 30 x 20 frame, whose entry colour is 10,20,30.
    // A tolerance of 12 leaves room for shading: red may be 0 to 22, green 8 to 32, blue 18 to 42.
    EXPECT_NEAR(face.red(), 10, 12);
    EXPECT_NEAR(face.green(), 20, 12);
    EXPECT_NEAR(face.blue(), 30, 12);
}

TEST(SkinGen, RefusesPathsOutsideTheSkinAndBadEntries) {
    // Each text carries one defect in an otherwise ordinary manifest, so a case that stops failing
    // points at one check. The scrollbar case, for example, is wrong only in its grid of 5 x 3;
    // grids of 7 x 3 and 15 x 3 are accepted elsewhere. Keep new cases to a single defect too.
    const char* const cases[] = {
        R"({"root": "resource", "folders": [{"path": "../escape", "images": []}]})",
        R"({"root": "/abs", "folders": []})",
        R"({"root": "resource", "folders": [{"path": "a", "images": [{"file": "x.png"}]}]})",
        R"({"root": "", "folders": [{"path": "a", "images": [{"file": "../x.png", "frame": [4, 4]}]}]})",
        R"({"root": "", "folders": [{"path": "a", "images": [{"file": "x.png", "frame": [4, 4],
            "look": "no such look"}]}]})",
        R"({"root": "", "folders": [{"path": "a", "images": [{"file": "x.png", "frame": [40, 40],
            "panels": [[1, 2, 3]]}]}]})",
        R"({"root": "", "folders": [{"path": "a", "images": [{"file": "x.png", "frame": [40, 40],
            "panels": [{"rect": [1, 2, 3, 4], "look": "nothing"}]}]}]})",
        R"({"root": "", "folders": [{"path": "a", "images": [{"file": "x.png", "frame": [16, 16],
            "look": "icon", "shape": "blob"}]}]})",
        R"({"root": "", "folders": [{"path": "a", "images": [{"file": "x.png", "frame": [16, 16],
            "look": "icon", "color": "no such colour"}]}]})",
        R"({"root": "", "folders": [{"path": "a", "images": [{"file": "x.png", "frame": [40, 20],
            "look": "button", "glyph": "rocket"}]}]})",
        R"({"root": "", "folders": [{"path": "a", "images": [{"file": "x.png", "frame": [40, 20],
            "look": "button", "caption": 7}]}]})",
        R"({"root": "", "folders": [{"path": "a", "images": [{"file": "x.png", "frame": [40, 20],
            "frames": [1, 2]}]}]})",
        R"({"root": "", "folders": [{"path": "a", "images": [{"file": "x.png", "frame": [14, 14],
            "look": "scrollbar", "columns": 5, "rows": 3}]}]})",
        R"({"root": "", "folders": [{"path": "a", "images": [{"file": "x.png",
            "frame": [9000, 10]}]}]})",
        R"(not json)",
    };
    // A new folder for each case keeps the output of one manifest from being found by the checks
    // of the next.
    for (const char* manifest : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Asks for exactly 1: a crash or a timeout comes back from RunSkinGen as -1 and must not
        // pass for a refusal.
        EXPECT_EQ(RunSkinGen(dir, {{"m.json", manifest}}), 1) << manifest;
        EXPECT_FALSE(QFile::exists(dir.filePath("escape")));
        // With an empty root and the folder "a", the file "../x.png" would land here, one level
        // above its folder.
        EXPECT_FALSE(QFile::exists(dir.filePath("out/x.png")));
    }
}

TEST(SkinGen, RefusesABrokenLookSheet) {
    // The repository's sheet draws this same entry without complaint in the next test, so a
    // refusal here is due to the sheet.
    const QByteArray manifest = R"({"root": "", "folders": [{"path": "a",
        "images": [{"file": "x.png", "frame": [4, 4]}]}]})";
    // Covers text that is not JSON, a missing "looks", a colour with two parts or a part above
    // 255, names that the palette, the kinds or the looks do not have, and two looks that are each
    // other's base. A generator that followed that last loop for ever would be given up after a
    // minute and return -1, which fails the test.
    const QByteArray sheets[] = {
        R"(not json)",
        R"({"palette": {"a": "1,2,3"}})",
        R"({"palette": {"a": "1,2"}, "looks": {"window": {"face": "a"}}})",
        R"({"palette": {"a": "1,2,300"}, "looks": {"window": {"face": "a"}}})",
        R"({"palette": {"a": "1,2,3"}, "looks": {"window": {"face": "b"}}})",
        R"({"palette": {"a": "1,2,3"}, "looks": {"window": {"kind": "blob"}}})",
        R"({"palette": {"a": "1,2,3"}, "looks": {"window": {"base": "missing"}}})",
        R"({"palette": {"a": "1,2,3"}, "looks": {"window": {"base": "other"},
            "other": {"base": "window"}}})",
        R"({"palette": {"a": "1,2,3"}, "icon colors": ["b"], "looks": {"window": {}}})",
    };
    for (const QByteArray& sheet : sheets) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        EXPECT_EQ(RunSkinGen(dir, {{"m.json", manifest}}, {}, &sheet), 1) << sheet.constData();
    }
}

// Here the first argument is a file instead of a folder, and the look sheet is expected in the
// folder that holds the file.
TEST(SkinGen, ReadsOneManifestFileWithTheLookSheetBesideIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Written by hand because RunSkinGen passes a folder and puts a sheet in it before the
    // generator starts, which would rule out the first run below.
    QFile manifest(dir.filePath("manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(R"({"root": "", "folders": [{"path": "a",
        "images": [{"file": "x.png", "frame": [4, 4]}]}]})");
    // The QFile object lives to the end of the test, so without closing it the text could still
    // sit in its buffer when the other process reads the file.
    manifest.close();
    // Returns -1 when the process does not start or takes more than a minute, so neither can be
    // taken for the refusal expected first.
    const auto run = [&] {
        QProcess process;
        process.start(QString::fromStdString(SkinTest::BinaryDir() + "skingen"),
                      {manifest.fileName(), dir.filePath("out")});
        return process.waitForFinished(60000) ? process.exitCode() : -1;
    };
    EXPECT_EQ(run(), 1);  // no look sheet beside it
    // Nothing but the sheet changes between the two runs, so it alone accounts for the change from
    // 1 to 0.
    ASSERT_TRUE(QFile::copy(SkinTest::LookSheetPath(), dir.filePath("looks.json")));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(QImage(dir.filePath("out/a/x.png")).size(), QSize(4, 4));
}

TEST(SkinGen, WritesEachImageInTheFormatItsNameGives) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(RunSkinGen(dir, {{"m.json", R"({"root": "", "folders": [{"path": "a", "images": [
        {"file": "a.png", "frame": [16, 16]}, {"file": "b.bmp", "frame": [16, 16]},
        {"file": "c.ico", "frame": [16, 16]}, {"file": "d.jpg", "frame": [80, 80]},
        {"file": "e.dat", "frame": [16, 16]}]}]})"}}),
              0);
    const struct {
        const char* file;
        // The first bytes the file must have. The length also sets how much is read, so an empty
        // value would match every file; the icon's signature begins with a zero byte and therefore
        // needs its length of 4 given.
        QByteArray magic;
        // Whether the loaded picture has an alpha channel; the formats marked false are checked
        // for a light corner instead.
        bool alpha;
    } cases[] = {
        {"a.png", "\x89PNG", true},
        {"b.bmp", "BM", false},
        {"c.ico", QByteArray("\0\0\1\0", 4), true},
        {"d.jpg", "\xFF\xD8", false},
        {"e.dat", "\x89PNG", true},  // no writer for the name: PNG, which the loader reads
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(dir.filePath(QString("out/a/") + c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(c.magic.size()), c.magic);
        // No format is passed, so Qt recognises e.dat by its content, its name being no help.
        const QImage image(file.fileName());
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha);
        // Without alpha, the transparent corners show the window's colour, not black.
        if (!c.alpha) {
            // A threshold, not an exact colour, because JPEG is lossy; transparent black flattened
            // without a background would give a grey of 0.
            EXPECT_GT(qGray(image.pixel(0, 0)), 200);
        }
    }
}

// Two manifests name the same root and path, and their images and config sections must end in one
// folder with one config.ini. The third has an empty root, so its path starts directly in the
// output folder.
TEST(SkinGen, MergesTheManifestsOfAFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(RunSkinGen(dir,
                         {
                             {"a.json", R"({"root": "resource", "folders": [{"path": "lobby",
            "images": [{"file": "a.png", "frame": [4, 4]}],
            "config": {"lobby": {"x": "1"}}}]})"},
                             {"b.json", R"({"root": "resource", "folders": [{"path": "lobby",
            "images": [{"file": "b.png", "frame": [2, 2]}],
            "config": {"lobby": {"y": "2"}, "other": {"x": "1"}}}]})"},
                             {"c.json", R"({"root": "", "folders": [{"path": "skin",
            "images": [{"file": "c.png", "frame": [3, 3]}]}]})"},
                         }),
              0);
    EXPECT_EQ(QImage(dir.filePath("out/resource/lobby/a.png")).size(), QSize(4, 4));
    EXPECT_EQ(QImage(dir.filePath("out/resource/lobby/b.png")).size(), QSize(2, 2));
    EXPECT_EQ(QImage(dir.filePath("out/skin/c.png")).size(), QSize(3, 3));
    QFile config(dir.filePath("out/resource/lobby/config.ini"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    // Compares the whole text, so the order of sections and keys and the absence of blank lines
    // count as well. The key x stands in two sections, which is no conflict.
    EXPECT_EQ(config.readAll(), QByteArray("[lobby]\nx=1\ny=2\n[other]\nx=1\n"));
    // The look sheet is no window's manifest: it adds no folder.
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"resource", "skin"}));
}

// On Windows both spellings name one directory, where a second config.ini would overwrite the
// first. The two folders must therefore be merged, under the spelling "Lobby" of a.json.
TEST(SkinGen, FolderNamesThatDifferInCaseAreOneFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(RunSkinGen(dir,
                         {
                             {"a.json", R"({"root": "resource", "folders": [{"path": "Lobby",
            "config": {"menudlg": {"bkgcolor": "1,2,3"}}}]})"},
                             {"b.json", R"({"root": "resource", "folders": [{"path": "lobby",
            "images": [{"file": "bkg.png", "frame": [4, 4]}],
            "config": {"texttip": {"bkgcolor": "4,5,6"}}}]})"},
                         }),
              0);
    // Lists the names because opening a file by path would succeed with either spelling on a file
    // system that ignores case.
    EXPECT_EQ(QDir(dir.filePath("out/resource")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"Lobby"});
    EXPECT_EQ(QImage(dir.filePath("out/resource/Lobby/bkg.png")).size(), QSize(4, 4));
    QFile config(dir.filePath("out/resource/Lobby/config.ini"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    // One section comes from each manifest, so a lost merge would leave only one of them.
    EXPECT_EQ(config.readAll(),
              QByteArray("[menudlg]\nbkgcolor=1,2,3\n[texttip]\nbkgcolor=4,5,6\n"));
}

// The same key of the same section and folder is "1" in one manifest and "2" in the other. The run
// must stop with 1 instead of letting one value win silently.
TEST(SkinGen, RefusesAKeyGivenTwoValues) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(RunSkinGen(dir,
                         {
                             {"a.json", R"({"root": "resource", "folders": [{"path": "p",
            "config": {"s": {"k": "1"}}}]})"},
                             {"b.json", R"({"root": "resource", "folders": [{"path": "p",
            "config": {"s": {"k": "2"}}}]})"},
                         }),
              1);
}

// Runs no generator: it reads the pictures that must already lie beside the test program, so the
// default skin has to be generated before this test.
TEST(SkinGen, DefaultSkinIsInTheProgramDirectory) {
    const QImage check(QString::fromStdString(SkinTest::BinaryDir() + "resource/common/check.png"));
    EXPECT_EQ(check.size(), QSize(60, 30));
    const QImage close(
        QString::fromStdString(SkinTest::BinaryDir() + "resource/common/btn_cls.png"));
    ASSERT_EQ(close.size(), QSize(84, 21));
    // The close button carries its cross: the frame's centre is not its face.
    const QImage normal = Frame(close.convertToFormat(QImage::Format_ARGB32), {21, 21}, 0);
    // Pixel (10, 10) is the middle of the 21 x 21 frame, where the strokes cross; (10, 4) is in
    // the same column but above them, on the face.
    EXPECT_GT(SkinTest::PixelDelta(normal.pixel(10, 10), normal.pixel(10, 4)), 60);
}

// A manifest of one 200 x 200 window whose wheel key is given, with the prize file text.
QByteArray WheelManifest(const char* wheel, const char* prizes) {
    // The wheel value goes in as raw JSON, while the prize text goes inside a JSON string. Line
    // ends and quotes in the prize text must therefore arrive already escaped, or the manifest
    // itself would not parse and the refusals below would prove nothing about prizes.
    return QByteArray(R"({"root": "", "folders": [{"path": "w", "images": [
        {"file": "bkg.png", "look": "window", "frame": [200, 200], "wheel": )") +
           wheel + R"(}], "texts": {"config.lua": ")" + prizes + "\"}}]}";
}

TEST(SkinGen, DrawsAWheelFromTheFoldersPrizeFile) {
    // Escaped twice, once for C++ and once for JSON: the generator sees plain line ends and quotes
    // after it has parsed the manifest.
    const char* four =
        "awardnum = 4\\nawardinfo01 = {id = 1, angle = 0, name = \\\"甲\\\"}\\n"
        "awardinfo02 = {id = 2, angle = 90, name = \\\"乙\\\"}\\n"
        "awardinfo03 = {id = 3, angle = 180, name = \\\"丙\\\"}\\n"
        "awardinfo04 = {id = 4, angle = 270, name = \\\"丁\\\"}\\n";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(RunSkinGen(dir, {{"m.json", WheelManifest(R"({"centre": [100, 100], "radius": 90,
        "prizes": "config.lua"})",
                                                        four)}}),
              0);
    const QImage wheel = Output(dir, "w/bkg.png");
    ASSERT_EQ(wheel.size(), QSize(200, 200));
    // Each sector centred on its prize's angle, neighbours apart.
    const QPoint inSector[] = {{100, 55}, {145, 100}, {100, 145}, {55, 100}};
    // Angles run clockwise from the top, so 90 degrees lies to the right. With the centre at (100,
    // 100) and a radius of 90, the sector colours are sampled 45 pixels out and the names are
    // sought 70 pixels out.
    const QPoint name[] = {{100, 30}, {170, 100}, {100, 170}, {30, 100}};
    for (int i = 0; i < 4; ++i) {
        // The remainder makes the last sector compare with the first, closing the circle.
        EXPECT_GT(
            SkinTest::PixelDelta(wheel.pixel(inSector[i]), wheel.pixel(inSector[(i + 1) % 4])), 20)
            << i;
        // A name on each sector, towards the rim.
        int ink = 0;
        // Searches a square of 17 x 17 pixels around the expected place and counts those that
        // stand out strongly from the sector's own colour; more than 10 pass as a name.
        for (int y = name[i].y() - 8; y <= name[i].y() + 8; ++y) {
            for (int x = name[i].x() - 8; x <= name[i].x() + 8; ++x) {
                ink += SkinTest::PixelDelta(wheel.pixel(x, y), wheel.pixel(inSector[i])) > 80;
            }
        }
        EXPECT_GT(ink, 10) << i;
    }
    // Opposite sectors share one colour exactly, although neighbours differ.
    EXPECT_EQ(SkinTest::PixelDelta(wheel.pixel(inSector[0]), wheel.pixel(inSector[2])), 0);

    // Cases with the prize text of the drawn wheel fail through their wheel key; the others have a
    // complete wheel key and fail through the prize text.
    const struct {
        const char* why;
        const char* wheel;
        const char* prizes;
    } refused[] = {
        {"no prize file", R"({"centre": [100, 100], "radius": 90})", four},
        {"a file outside the folder", R"({"centre": [100, 100], "radius": 90, "prizes":
            "../config.lua"})",
         four},
        {"a missing file", R"({"centre": [100, 100], "radius": 90, "prizes": "other.lua"})", four},
        {"no centre", R"({"radius": 90, "prizes": "config.lua"})", four},
        {"no radius", R"({"centre": [100, 100], "prizes": "config.lua"})", four},
        {"an unknown look", R"({"centre": [100, 100], "radius": 90, "prizes": "config.lua",
            "look": "nothing"})",
         four},
        {"no prizes", R"({"centre": [100, 100], "radius": 90, "prizes": "config.lua"})",
         "awardnum = 0\\n"},
        {"prizes without angles", R"({"centre": [100, 100], "radius": 90,
            "prizes": "config.lua"})",
         "awardnum = 1\\nawardinfo01 = {id = 1}\\n"},
        {"a file that does not run", R"({"centre": [100, 100], "radius": 90,
            "prizes": "config.lua"})",
         "awardnum = = 1\\n"},
    };
    for (const auto& c : refused) {
        QTemporaryDir bad;
        ASSERT_TRUE(bad.isValid());
        EXPECT_EQ(RunSkinGen(bad, {{"m.json", WheelManifest(c.wheel, c.prizes)}}), 1) << c.why;
        // The picture must not be left behind as a bare window without its wheel.
        EXPECT_FALSE(QFile::exists(bad.filePath("out/w/bkg.png"))) << c.why;
    }
}

}  // namespace
