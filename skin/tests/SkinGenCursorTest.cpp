// The skin generator's animated cursors, read back with the lobby's own reader.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "skin/tests/SkinGenRun.h"
#include "util/AniCursor.h"

namespace {

using SkinTest::DifferingPixels;
using SkinTest::Frame;
using SkinTest::Output;
using SkinTest::RunSkinGen;

// The same two frames as a cursor and as a picture strip (one variant: it else follows the name).
const QByteArray kCursors = R"({"root": "", "folders": [{"path": "room", "images": [
  {"file": "sitdown.ani", "look": "icon", "frame": [32, 32], "columns": 2,
   "shape": ["person", "star"], "color": ["accent", "red"], "variant": 0, "hotspot": [6, 2], "rate": 20},
  {"file": "sitdown.png", "look": "icon", "frame": [32, 32], "columns": 2,
   "shape": ["person", "star"], "color": ["accent", "red"], "variant": 0},
  {"file": "plain.ani", "frame": [24, 24], "columns": 2}
]}]})";

// One run draws the same two icons twice, as a cursor and as a PNG strip, so the strip serves as
// the expected picture for the frames read back from the cursor.
TEST(SkinGenCursor, WritesATwoFrameCursorThatTheReaderOpens) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(RunSkinGen(dir, {{"room.json", kCursors}}), 0);

    CAniCursor cursor;
    ASSERT_TRUE(cursor.Load(dir.filePath("out/room/sitdown.ani").toStdString()));
    // Both counts are asserted, not just expected, because the loop below indexes frames and steps
    // up to 1.
    ASSERT_EQ(cursor.Frames().size(), 2u);
    ASSERT_EQ(cursor.Steps().size(), 2u);
    const QImage strip = Output(dir, "room/sitdown.png");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const AniCursorFrame& frame = cursor.Frames()[i];
        EXPECT_EQ(frame.image.size(), QSize(32, 32));
        EXPECT_EQ(frame.hotSpot, QPoint(6, 2));
        // The steps play the frames in strip order, each once: step 0 shows frame 0, step 1 shows
        // frame 1.
        EXPECT_EQ(cursor.Steps()[i].frame, i);
        // The manifest's rate arrives unchanged in jiffies, sixtieths of a second, so 20 holds a
        // frame for a third of a second.
        EXPECT_EQ(cursor.Steps()[i].jiffies, 20);
        // The picture the generator drew, up to rounding of the premultiplied colours.
        const QImage drawn =
            Frame(strip, {32, 32}, i).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(DifferingPixels(frame.image, drawn, 1), 0);
    }
    // Matching the strip would not notice two equal frames, since the strip would then repeat the
    // picture too; so the frames are also compared with each other.
    EXPECT_GE(DifferingPixels(cursor.Frames()[0].image, cursor.Frames()[1].image),
              SkinTest::TellApart({32, 32}));

    CAniCursor plain;
    ASSERT_TRUE(plain.Load(dir.filePath("out/room/plain.ani").toStdString()));
    ASSERT_EQ(plain.Frames().size(), 2u);
    // This entry names neither hotspot nor rate, so the defaults show: the middle of the frame, 24
    // / 2 = 12 each way, and 30 jiffies.
    EXPECT_EQ(plain.Frames()[0].hotSpot, QPoint(12, 12));
    EXPECT_EQ(plain.Steps()[1].jiffies, 30);
}

TEST(SkinGenCursor, RefusesBadCursorEntries) {
    // Each manifest has one fault: a hotspot at x 32 when a 32-pixel frame ends at 31, a hotspot
    // with one coordinate, a rate of zero, and a frame 300 pixels wide.
    const char* const cases[] = {
        R"({"root": "", "folders": [{"path": "room", "images": [{"file": "x.ani",
            "frame": [32, 32], "columns": 2, "hotspot": [32, 0]}]}]})",
        R"({"root": "", "folders": [{"path": "room", "images": [{"file": "x.ani",
            "frame": [32, 32], "columns": 2, "hotspot": [1]}]}]})",
        R"({"root": "", "folders": [{"path": "room", "images": [{"file": "x.ani",
            "frame": [32, 32], "columns": 2, "rate": 0}]}]})",
        R"({"root": "", "folders": [{"path": "room", "images": [{"file": "x.ani",
            "frame": [300, 32], "columns": 2}]}]})",
    };
    for (const char* manifest : cases) {
        // A fresh folder for each case keeps a file written by one from being found by the next.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        EXPECT_EQ(RunSkinGen(dir, {{"m.json", manifest}}), 1) << manifest;
        EXPECT_FALSE(QFile::exists(dir.filePath("out/room/x.ani"))) << manifest;
    }
}

}  // namespace
