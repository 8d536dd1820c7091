// The looks of the repository's look sheet as skingen draws them: every look in every state.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "skin/tests/SkinGenRun.h"

namespace {

using SkinTest::DifferenceBox;
using SkinTest::DifferingPixels;
using SkinTest::Frame;
using SkinTest::Output;
using SkinTest::RunSkinGen;
using SkinTest::TellApart;

// The order matters: frames are counted row by row, so index 2 is pressed, 3 is disabled and 4
// opens the second row as "on". The tests below rely on these indices.
const char kEightStates[] = R"(["normal", "hover", "pressed", "disabled",
    "on", "on hover", "on pressed", "on disabled"])";

// One look after its chain of bases has been merged. The tests choose frame sizes and decide which
// checks apply from these values, so they follow the sheet when a look is edited.
struct SheetLook {
    QString name;
    QString kind;
    // Corner radius; from 3 up the tests expect the outermost corner pixel to be fully
    // transparent.
    int radius = 0;
    // True when the look or one of its bases names a face, in which case the middle of a frame
    // must be opaque.
    bool face = false;
    // True when the look or one of its bases names a text colour.
    bool text = false;
};

// The sheet's looks with the kind, radius and face they end with after their bases.
std::vector<SheetLook> ReadSheetLooks() {
    QFile file(SkinTest::LookSheetPath());
    // An unreadable sheet gives an empty list, as does one without looks; SetUp turns that into a
    // failure.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonObject looks = QJsonDocument::fromJson(file.readAll()).object()["looks"].toObject();
    std::vector<SheetLook> result;
    for (auto it = looks.begin(); it != looks.end(); ++it) {
        // The values a look has when neither it nor a base sets them: a box with square corners,
        // no face and no text.
        SheetLook look{it.key(), "box", 0, false, false};
        std::vector<QJsonObject> chain;  // the look first, its furthest base last
        // Ends at a look without a base or after 10 links, so bases that form a loop cannot hang
        // the tests. A base that the sheet does not have reads as an empty object, which names no
        // base and ends the chain too.
        for (QJsonObject at = it.value().toObject(); chain.size() < 10;) {
            chain.push_back(at);
            if (!at.contains("base")) break;
            at = looks[at["base"].toString()].toObject();
        }
        // Goes from the furthest base to the look itself, so the nearer value wins: a base with
        // radius 4 under a look with radius 2 gives first 4, then 2. A missing key keeps the value
        // found so far.
        for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
            look.kind = (*link)["kind"].toString(look.kind);
            look.radius = (*link)["radius"].toInt(look.radius);
            // Face and text only add up along the chain: once a base has one, a nearer look cannot
            // take it away.
            look.face = look.face || link->contains("face");
            look.text = look.text || link->contains("text");
        }
        result.push_back(look);
    }
    return result;
}

// Looks with a text colour take captions.
bool Captioned(const SheetLook& look) {
    // Other kinds stay out even when they or a base name a text colour, so they get no entry in
    // the "captioned" folder and must not be looked up there.
    return (look.kind == "box" || look.kind == "tab") && look.text;
}

QSize FrameSizeFor(const SheetLook& look) {
    // Both the manifest entries and the tests that cut the strips take their sizes from here, so a
    // change reaches both. The wide default leaves room for a caption of two characters.
    if (look.kind == "check" || look.kind == "radio") return {15, 15};
    if (look.kind == "icon") return {24, 24};
    return {64, 24};
}

QByteArray Entry(const QString& file, const SheetLook& look, const QString& extra) {
    // The extra text is placed directly behind the frame names, so it must be empty or begin with
    // a comma, as in the caption that SetUpTestSuite adds.
    const QSize size = FrameSizeFor(look);
    // The strings that go in pairs are given to one arg call, which fills both places at once, so
    // a percent sign in the first is not taken for the place of the second.
    return QStringLiteral(R"({"file": "%1", "look": "%2", "frame": [%3, %4], "columns": 4,
        "rows": 2, "frames": %5 %6})")
        .arg(file, look.name)
        .arg(size.width())
        .arg(size.height())
        .arg(kEightStates, extra)
        .toUtf8();
}

// One run of the generator over every look of the sheet: "all/<n>.png" in eight states, and for
// looks that take captions the same with the caption "确定" in "captioned/<n>.png".
class EveryLook : public ::testing::Test {
  protected:
    // Runs once before the first test of the class, which then share the pictures and only read
    // them. The exit code is stored, not checked here; SetUp checks it for each test.
    static void SetUpTestSuite() {
        s_looks = ReadSheetLooks();
        s_dir = std::make_unique<QTemporaryDir>();
        QByteArray all, captioned;
        for (size_t i = 0; i < s_looks.size(); ++i) {
            // Scroll bar sheets have grids of their own and are tested separately. The index still
            // counts them, so the file numbers have gaps and match positions in s_looks; tests
            // that load by index must skip this kind as well.
            if (s_looks[i].kind == "scrollbar") continue;
            const QString file = QString::number(i) + ".png";
            all += (all.isEmpty() ? "" : ",") + Entry(file, s_looks[i], "");
            if (Captioned(s_looks[i])) {
                captioned += (captioned.isEmpty() ? "" : ",") +
                             Entry(file, s_looks[i], R"(, "caption": "确定")");
            }
        }
        // Both folders come from one run, so one refused entry fails the tests of this class
        // together.
        s_exit = RunSkinGen(*s_dir, {{"looks-test.json", R"({"root": "", "folders": [
            {"path": "all", "images": [)" + all + R"(]},
            {"path": "captioned", "images": [)" + captioned + "]}]}"}});
    }
    // Destroying the object removes the folder, so this must wait until the last test has read its
    // pictures.
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override {
        // Without this stop the loops of the tests would run over nothing and pass. A fatal
        // failure in SetUp also keeps the test body from running.
        ASSERT_FALSE(s_looks.empty()) << "no looks in " << SkinTest::LookSheetPath().toStdString();
        ASSERT_EQ(s_exit, 0);
    }

    // The index is the look's position in s_looks, from which SetUpTestSuite made the file name.
    static QImage Image(const char* folder, size_t index) {
        return Output(*s_dir, QString("%1/%2.png").arg(folder).arg(index));
    }

    // Static because GoogleTest builds a new object for each test, while the looks, folder and
    // exit code must outlast them all.
    static inline std::vector<SheetLook> s_looks;
    static inline std::unique_ptr<QTemporaryDir> s_dir;
    // Starts at the value RunSkinGen returns for a generator that did not run, so a run that never
    // happened cannot pass for a success.
    static inline int s_exit = -1;
};

// Compares every two of the eight frames, 28 pairs for each look, with at least TellApart's share
// of pixels changed: 64 x 24 / 50 gives 30.
TEST_F(EveryLook, StatesOfOneImageDiffer) {
    for (size_t n = 0; n < s_looks.size(); ++n) {
        const SheetLook& look = s_looks[n];
        if (look.kind == "scrollbar") continue;
        SCOPED_TRACE(look.name.toStdString());
        const QImage strip = Image("all", n);
        const QSize size = FrameSizeFor(look);
        ASSERT_EQ(strip.size(), QSize(size.width() * 4, size.height() * 2));
        // The page switchers mark the shown page's tab with the disabled frame: it is the
        // checked tab.
        const bool tab = look.kind == "tab";
        // The pair is frame 3, disabled, and frame 4, on; for tabs these must be equal to the
        // pixel. For other looks -1 matches no frame, so all pairs must differ.
        SkinTest::ExpectFramesApart(strip, size, 8, 10,
                                    tab ? std::make_pair(3, 4) : std::make_pair(-1, -1));
    }
}

// Finds the text without reading it: the same look is drawn with and without a caption, and
// whatever differs between the two is the caption.
TEST_F(EveryLook, CaptionPixelsLieInsideTheirFrameAndMoveWhenPressed) {
    for (size_t n = 0; n < s_looks.size(); ++n) {
        const SheetLook& look = s_looks[n];
        if (!Captioned(look)) continue;
        SCOPED_TRACE(look.name.toStdString());
        const QImage plain = Image("all", n), captioned = Image("captioned", n);
        const QSize size = FrameSizeFor(look);
        // Inside the border, clear of the rounded corners.
        const QRect inner(2, 1, size.width() - 4, size.height() - 2);
        QRect boxes[8];
        for (int i = 0; i < 8; ++i) {
            boxes[i] = DifferenceBox(Frame(plain, size, i), Frame(captioned, size, i));
            // A null box means that the caption changed nothing; the position checks below would
            // be meaningless with it.
            ASSERT_FALSE(boxes[i].isNull()) << "no caption in state " << i;
            EXPECT_TRUE(inner.contains(boxes[i])) << "state " << i;
        }
        // QRect rounds its centre down, so the frame's centre is (31, 11), and the caption's box
        // is rounded the same way.
        const QPoint offCentre = boxes[0].center() - QRect(QPoint(0, 0), size).center();
        // Some slack is needed since the drawn strokes do not fill the text's line evenly, more so
        // in height than in width.
        EXPECT_LE(std::abs(offCentre.x()), 2);
        EXPECT_LE(std::abs(offCentre.y()), 3);
        // Hovering may change colours but must not move the text.
        EXPECT_EQ(boxes[1], boxes[0]);
        // Pressed moves the text one pixel right and down (its faint lowest and rightmost
        // pixels may fall under the threshold on the darker face).
        EXPECT_EQ(boxes[2].topLeft(), boxes[0].topLeft() + QPoint(1, 1));
        // The edge is expected to move by 1 and may move by 0 to 2.
        EXPECT_LE(std::abs(boxes[2].right() - boxes[0].right() - 1), 1);
        EXPECT_LE(std::abs(boxes[2].bottom() - boxes[0].bottom() - 1), 1);
    }
}

TEST_F(EveryLook, RoundedCornersAreTransparentAndSquareOnesFilled) {
    for (size_t n = 0; n < s_looks.size(); ++n) {
        const SheetLook& look = s_looks[n];
        // Scroll bars have no picture here, and an icon's corners depend on its shape, not on a
        // radius.
        if (look.kind == "scrollbar" || look.kind == "icon") continue;
        SCOPED_TRACE(look.name.toStdString());
        const QImage strip = Image("all", n);
        const QSize size = FrameSizeFor(look);
        // A radio button counts as round whatever its radius. A radius of 1 or 2 counts as square,
        // so with a face its corner pixels must be fully opaque.
        const bool round = look.kind == "radio" || look.radius >= 3;
        if (!round && !look.face) continue;  // neither shape nor face to check
        for (int i = 0; i < 8; ++i) {
            const QImage frame = Frame(strip, size, i);
            // Last column and row of the frame, 63 and 23 at 64 x 24.
            const int right = size.width() - 1, bottom = size.height() - 1;
            // A tab joins its page: only its top corners are round.
            const bool roundBottom = round && look.kind != "tab";
            // Demands fully transparent or fully opaque, so a half-blended corner pixel fails in
            // either case.
            EXPECT_EQ(qAlpha(frame.pixel(0, 0)), round ? 0 : 255) << "state " << i;
            EXPECT_EQ(qAlpha(frame.pixel(right, 0)), round ? 0 : 255) << "state " << i;
            EXPECT_EQ(qAlpha(frame.pixel(0, bottom)), roundBottom ? 0 : 255) << "state " << i;
            EXPECT_EQ(qAlpha(frame.pixel(right, bottom)), roundBottom ? 0 : 255) << "state " << i;
            // The middle of the frame is drawn, unless the look is a ring without a face.
            if (look.face) {
                EXPECT_EQ(qAlpha(frame.pixel(size.width() / 2, size.height() / 2)), 255);
            }
        }
    }
}

// Each case is drawn with and without its caption, and the difference of the two gives the text's
// box in each of the four states.
TEST(SkinLooks, CaptionsFitSmallFramesAndLongTexts) {
    // The hard case is nine characters in a frame 40 pixels wide: the 36 columns inside the border
    // leave 4 for each. The test does not ask how the generator copes, only that the text stays
    // inside and remains wide enough.
    const struct {
        const char* look;
        QSize frame;
        const char* caption;
    } cases[] = {
        {"button", {30, 16}, "确定"},
        {"light button", {40, 20}, "取消注册账号并返回"},
        {"tab", {90, 26}, "游戏大厅"},
        {"button", {120, 40}, "登录"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray plain, captioned;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // The object is left open so that the caption can be appended to the second copy; the
        // closing brace is added to each copy below.
        const QString entry = QStringLiteral(R"({"file": "%1.png", "look": "%2", "frame": [%3, %4],
            "columns": 4)")
                                  .arg(i)
                                  .arg(c.look)
                                  .arg(c.frame.width())
                                  .arg(c.frame.height());
        // The comma goes before every entry but the first, since JSON allows none after the last.
        plain += (i ? "," : "") + entry.toUtf8() + "}";
        captioned += (i ? "," : "") + entry.toUtf8() + R"(, "caption": ")" + c.caption + "\"}";
    }
    ASSERT_EQ(RunSkinGen(dir, {{"m.json", R"({"root": "", "folders": [
        {"path": "plain", "images": [)" + plain +
                                              R"(]},
        {"path": "captioned", "images": [)" + captioned +
                                              "]}]}"}}),
              0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].caption);
        const QSize size = cases[i].frame;
        const QImage a = Output(dir, QString("plain/%1.png").arg(i));
        const QImage b = Output(dir, QString("captioned/%1.png").arg(i));
        // No rows are given, so the strip is a single row of four frames.
        ASSERT_EQ(a.size(), QSize(size.width() * 4, size.height()));
        for (int state = 0; state < 4; ++state) {
            const QRect box = DifferenceBox(Frame(a, size, state), Frame(b, size, state));
            ASSERT_FALSE(box.isNull()) << "state " << state;
            EXPECT_TRUE(QRect(2, 1, size.width() - 4, size.height() - 2).contains(box))
                << "state " << state;
            // Readable: the text covers a fair part of the frame, not a dot.
            EXPECT_GE(box.width(), std::min(size.width() / 3, 20)) << "state " << state;
        }
    }
}

// Most entries here leave the shape and colour open, so the generator has to vary the frames of a
// strip by itself.
TEST(SkinLooks, IconsCanBeToldApartAtTheirSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray heads;
    // Each head is a file with one frame, and the entries differ in nothing but the file name, so
    // the drawing has to vary with that name.
    for (int i = 0; i < 12; ++i) {
        // Starts with a comma because the list is appended after the last fixed entry of the
        // manifest.
        heads += QStringLiteral(R"(, {"file": "head/%1.png", "look": "head", "frame": [40, 40]})")
                     .arg(i)
                     .toUtf8();
    }
    ASSERT_EQ(RunSkinGen(dir, {{"m.json", R"({"root": "", "folders": [{"path": "p", "images": [
        {"file": "marks.png", "look": "icon", "frame": [16, 16], "columns": 16},
        {"file": "status.png", "frame": [16, 16], "columns": 6},
        {"file": "faces.png", "look": "face", "frame": [24, 24], "columns": 15},
        {"file": "red.png", "look": "icon", "frame": [20, 20], "shape": "circle",
         "color": "red"},
        {"file": "pair.png", "look": "icon", "frame": [20, 20], "columns": 2,
         "shape": ["star", "star"], "color": ["green", "blue"]})" +
                                              heads + "]}]}"}}),
              0);
    // The two frames of pair.png are both stars, so colour alone has to separate them.
    const struct {
        const char* file;
        QSize frame;
        int frames;
    } strips[] = {{"p/marks.png", {16, 16}, 16},
                  {"p/status.png", {16, 16}, 6},
                  {"p/faces.png", {24, 24}, 15},
                  {"p/pair.png", {20, 20}, 2}};
    for (const auto& strip : strips) {
        SCOPED_TRACE(strip.file);
        const QImage image = Output(dir, strip.file);
        ASSERT_EQ(image.size(), QSize(strip.frame.width() * strip.frames, strip.frame.height()));
        // Uses 24 instead of the usual 10, so slight differences of shade do not count. For 16 x
        // 16 frames at least 6 pixels must differ that much, for 24 x 24 at least 11.
        SkinTest::ExpectFramesApart(image, strip.frame, strip.frames, 24);
    }
    for (int i = 0; i < 12; ++i) {
        for (int j = i + 1; j < 12; ++j) {
            // At 40 x 40 this asks for 32 pixels, in each of the 66 pairs of heads.
            EXPECT_GE(DifferingPixels(Output(dir, QString("p/head/%1.png").arg(i)),
                                      Output(dir, QString("p/head/%1.png").arg(j)), 24),
                      TellApart({40, 40}))
                << "heads " << i << " and " << j;
        }
    }
    // A named shape and colour are drawn as named: a red disc, transparent around it.
    const QImage red = Output(dir, "p/red.png");
    // A pixel inside the disc, slightly below the middle of the 20 x 20 frame. The limits ask for
    // a clear red and leave room for shading.
    const QColor centre = red.pixelColor(10, 12);
    EXPECT_GT(centre.red(), 170);
    EXPECT_LT(centre.green(), 120);
    EXPECT_LT(centre.blue(), 120);
    EXPECT_EQ(qAlpha(red.pixel(0, 0)), 0);
}

// Draws one window three ways: bare, with panels, and with only a title bar that has no caption.
// The bare one shows what the panels change, and the untitled one isolates the title's text.
TEST(SkinLooks, BackgroundsHaveAGentleGradientAndTheirPanels) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(RunSkinGen(dir, {{"m.json", R"({"root": "", "folders": [{"path": "p", "images": [
        {"file": "plain.png", "look": "window", "frame": [200, 150]},
        {"file": "panels.png", "look": "window", "frame": [200, 150], "panels": [
            {"rect": [0, 0, 200, 30], "look": "title bar", "caption": "登录"},
            {"rect": [20, 50, 120, 24], "look": "edit"},
            [20, 90, 160, 40]]},
        {"file": "untitled.png", "look": "window", "frame": [200, 150], "panels": [
            {"rect": [0, 0, 200, 30], "look": "title bar"}]}]}]})"}}),
              0);
    const QImage plain = Output(dir, "p/plain.png"), panels = Output(dir, "p/panels.png");
    const QImage untitled = Output(dir, "p/untitled.png");
    ASSERT_EQ(plain.size(), QSize(200, 150));
    ASSERT_EQ(panels.size(), QSize(200, 150));
    // Samples the middle column three rows from each edge, rows 3 and 146 of 0 to 149, clear of
    // the border.
    const int top = qGray(plain.pixel(100, 3)), bottom = qGray(plain.pixel(100, 146));
    EXPECT_GE(top - bottom, 4);   // lighter at the top
    EXPECT_LE(top - bottom, 40);  // and gently so
    // Panels change their rectangles and nothing else; the window keeps its round corners.
    EXPECT_EQ(SkinTest::PixelDelta(plain.pixel(180, 60), panels.pixel(180, 60)), 0);
    // Row 140 lies below the last panel, which ends at row 129.
    EXPECT_EQ(SkinTest::PixelDelta(plain.pixel(10, 140), panels.pixel(10, 140)), 0);
    // Row 50 is the first row of the edit panel, so this pixel belongs to its border.
    EXPECT_GT(SkinTest::PixelDelta(plain.pixel(80, 50), panels.pixel(80, 50)), 20);  // edit border
    EXPECT_GT(SkinTest::PixelDelta(plain.pixel(150, 15), panels.pixel(150, 15)), 40);  // title
    // This panel is given as four bare numbers without a look, a short form that must still be
    // drawn visibly.
    EXPECT_GT(SkinTest::PixelDelta(plain.pixel(100, 90), panels.pixel(100, 90)), 10);  // panel
    // The title bar spans the full width from row 0, so its own corners lie on the window's. They
    // must be cut to the window's shape, or the bar would fill them.
    EXPECT_EQ(qAlpha(panels.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(panels.pixel(199, 0)), 0);
    // The caption of a panel is drawn in it, centred.
    const QRect title = DifferenceBox(untitled.copy(0, 0, 200, 30), panels.copy(0, 0, 200, 30));
    ASSERT_FALSE(title.isNull());
    // The same margins as for captions of whole frames: 2 columns and 1 row clear on each side of
    // the 200 x 30 bar.
    EXPECT_TRUE(QRect(2, 1, 196, 28).contains(title));
    EXPECT_LE(std::abs(title.center().x() - 100), 2);
}

// Covers two sheets: one of 7 x 3 cells whose look is inferred, and one of 15 x 3 cells that names
// it. They place their parts in different cells, so each has its own checks.
TEST(SkinLooks, ScrollBarSheetsFollowTheirLayouts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(RunSkinGen(dir, {{"m.json", R"({"root": "", "folders": [{"path": "p", "images": [
        {"file": "scrollbar.png", "frame": [14, 14], "columns": 7, "rows": 3},
        {"file": "scroll.bmp", "look": "scrollbar", "frame": [14, 14], "columns": 15,
         "rows": 3}]}]})"}}),
              0);
    // At 14 x 14 pixels TellApart asks for its minimum of 6, since 196 / 50 is only 3.
    const QSize cell(14, 14);
    const QImage strip = Output(dir, "p/scrollbar.png");
    ASSERT_EQ(strip.size(), QSize(98, 42));
    // Cuts out one cell by column and row, which suits these sheets better than Frame's running
    // index because their columns and rows have separate meanings.
    const auto at = [&](const QImage& image, int column, int row) {
        return image.copy(column * 14, row * 14, 14, 14);
    };
    // Rows normal, hover, pressed of each arrow and thumb differ.
    for (int column : {0, 1, 2, 4, 5, 6}) {
        for (int a = 0; a < 3; ++a) {
            for (int b = a + 1; b < 3; ++b) {
                EXPECT_GE(DifferingPixels(at(strip, column, a), at(strip, column, b)),
                          TellApart(cell))
                    << "column " << column << " rows " << a << ", " << b;
            }
        }
    }
    // The arrows and thumbs must also stand out from the track in the normal row.
    for (int column : {0, 1, 2, 4, 5}) {
        EXPECT_GE(DifferingPixels(at(strip, column, 0), at(strip, 3, 0)), TellApart(cell));
    }
    EXPECT_GE(DifferingPixels(at(strip, 0, 0), at(strip, 1, 0)), TellApart(cell));  // up, down
    // The up arrow's first two rows serve as the thumb's top cap: the track's colour.
    for (int x = 0; x < 14; ++x) {
        // The track's cell starts at x = 3 * 14 = 42. The two rows must match it exactly, or the
        // cap would show as a line on the thumb's end.
        EXPECT_EQ(strip.pixel(x, 0), strip.pixel(3 * 14 + x, 0));
        EXPECT_EQ(strip.pixel(x, 1), strip.pixel(3 * 14 + x, 1));
    }

    QFile bmp(dir.filePath("out/p/scroll.bmp"));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    // The signature shows that the name's ending, not the look, decides the file format.
    EXPECT_EQ(bmp.read(2), QByteArray("BM"));
    const QImage bar = Output(dir, "p/scroll.bmp");
    ASSERT_EQ(bar.size(), QSize(210, 42));
    // Only the first two rows share this layout, one for each direction of the bar; the third is
    // checked on its own below.
    for (int row = 0; row < 2; ++row) {
        for (int first : {0, 4}) {  // the two arrows, four states each
            for (int a = 0; a < 4; ++a) {
                for (int b = a + 1; b < 4; ++b) {
                    EXPECT_GE(DifferingPixels(at(bar, first + a, row), at(bar, first + b, row)),
                              TellApart(cell))
                        << "row " << row << " cells " << first + a << ", " << first + b;
                }
            }
        }
        // The grip is a few small strokes, so 4 pixels are enough here, fewer than TellApart would
        // ask for.
        EXPECT_GE(DifferingPixels(at(bar, 8, row), at(bar, 11, row)), 4);  // body, grip
        EXPECT_GE(DifferingPixels(at(bar, 8, row), at(bar, 10, row)), TellApart(cell));
    }
    EXPECT_GE(DifferingPixels(at(bar, 0, 0), at(bar, 0, 1)), TellApart(cell));  // up, left
    // Compares with another cell of the same row, so that the grip is the difference and not the
    // direction.
    EXPECT_GE(DifferingPixels(at(bar, 0, 2), at(bar, 5, 2)), 4);  // the size box has a grip
}

// An entry that names no look is drawn as the look the generator infers for it.
TEST(SkinLooks, InfersTheLookOfEntriesThatNameNone) {
    // Each pair describes the same picture, once without a look and once with the look expected
    // for it. The file name must be the same in both, since the generator may draw by it. Small
    // differences steer the choice: bkg.png becomes a window, numbkg.png a panel, and btn_cls.png
    // gets its glyph as well as its look.
    const struct {
        const char* old;
        const char* named;
    } cases[] = {
        {R"({"file": "btn_ok.png", "frame": [60, 24], "columns": 4,
             "frames": ["normal", "hover", "pressed", "disabled"]})",
         R"({"file": "btn_ok.png", "frame": [60, 24], "columns": 4, "look": "button"})"},
        {R"({"file": "btn_cls.png", "frame": [21, 21], "columns": 4})",
         R"({"file": "btn_cls.png", "frame": [21, 21], "columns": 4, "look": "close button",
             "glyph": "close"})"},
        {R"({"file": "check.png", "frame": [15, 15], "columns": 4, "rows": 2,
             "frames": ["off", "off hover", "off pressed", "off disabled",
                        "on", "on hover", "on pressed", "on disabled"]})",
         R"({"file": "check.png", "frame": [15, 15], "columns": 4, "rows": 2, "look": "check"})"},
        {R"({"file": "radio.png", "frame": [15, 15], "columns": 4, "rows": 2})",
         R"({"file": "radio.png", "frame": [15, 15], "columns": 4, "rows": 2, "look": "radio"})"},
        {R"({"file": "tab_page.png", "frame": [70, 24], "columns": 4})",
         R"({"file": "tab_page.png", "frame": [70, 24], "columns": 4, "look": "tab"})"},
        {R"({"file": "bkg.png", "frame": [300, 200]})",
         R"({"file": "bkg.png", "frame": [300, 200], "look": "window"})"},
        {R"({"file": "title.png", "frame": [195, 20], "frames": ["title"]})",
         R"({"file": "title.png", "frame": [195, 20], "look": "window"})"},
        {R"({"file": "numbkg.png", "frame": [40, 20]})",
         R"({"file": "numbkg.png", "frame": [40, 20], "look": "panel"})"},
        {R"({"file": "vip.png", "frame": [16, 16], "columns": 3,
             "frames": ["vip1", "vip2", "vip3"]})",
         R"({"file": "vip.png", "frame": [16, 16], "columns": 3, "look": "icon"})"},
        {R"({"file": "playerlistscrollbar.png", "frame": [14, 14], "columns": 7, "rows": 3})",
         R"({"file": "playerlistscrollbar.png", "frame": [14, 14], "columns": 7, "rows": 3,
             "look": "scrollbar"})"},
    };
    // One run for all cases: each file name is used once.
    QByteArray old, named;
    // The two lists go into separate folders, so equal names in a pair do not collide. Within one
    // folder a repeated name would leave one picture for two cases.
    for (const auto& c : cases) {
        old += (old.isEmpty() ? "" : ",") + QByteArray(c.old);
        named += (named.isEmpty() ? "" : ",") + QByteArray(c.named);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(RunSkinGen(dir, {{"m.json", R"({"root": "", "folders": [
        {"path": "old", "images": [)" + old + R"(]},
        {"path": "named", "images": [)" + named +
                                              "]}]}"}}),
              0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old);
        // Taken from the named entry, and valid for the old one because both give the same file.
        const QString file = QJsonDocument::fromJson(c.named).object()["file"].toString();
        const QImage before = Output(dir, "old/" + file), after = Output(dir, "named/" + file);
        // Two pictures that failed to load would have equal sizes and no differing pixels, and so
        // would pass the checks below.
        ASSERT_FALSE(before.isNull());
        EXPECT_EQ(before.size(), after.size());
        // With a delta of 0 even the smallest change of a colour counts, so a look that is merely
        // similar fails.
        EXPECT_EQ(DifferingPixels(before, after, 0), 0);
    }
}

}  // namespace
