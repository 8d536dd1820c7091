/*
 * Checks the animated cursor from its bytes to the widget that shows it. Files are built in memory
 * with the AniFile helpers and given to CAniCursor::Read, whose frames and steps are compared with
 * the values that went in; a table of broken files checks the refusals and their messages. The
 * fixture does the same for Load with files on disk. The player tests then hand a read cursor to
 * CAniCursorPlayer and look at the cursor the widget really has, moving the steps by hand or
 * through the timer.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>

#include "testing/WindowSystem.h"
#include "util/AniCursor.h"
#include "util/AniCursorPlayer.h"
#include "util/tests/AniFile.h"

namespace {

namespace fs = std::filesystem;
using namespace AniFile;

const QRgb kRed = qRgba(220, 30, 30, 255);
const QRgb kBlue = qRgba(20, 40, 200, 255);
const QRgb kGreen = qRgba(10, 180, 40, 128);

// Three frames shown in the order 2, 0, 1, 0 at 3, 6, 9 and 12 jiffies.
std::string Sequenced() {
    // The header's own rate is 5, a value missing from the "rate" chunk, so a reader that ignored
    // the chunk would be noticed. Sizes, colours and hot spots differ between frames, so that
    // mixed-up frames show as well.
    return Riff({Header(3, 4, 5, kIcon | kSequence), Chunk("rate", U32s({3, 6, 9, 12})),
                 Chunk("seq ", U32s({2, 0, 1, 0})),
                 List("fram", {Chunk("icon", CursorFile(Square(32, kRed), {3, 5})),
                               Chunk("icon", CursorFile(Square(32, kBlue), {31, 0})),
                               Chunk("icon", PngCursorFile(Square(24, kGreen), {7, 9}))})});
}

// Two frames in order at the header's rate: the form the skin generator writes.
std::string TwoFrames(uint32_t rate = 10) {
    // Without "rate" and "seq " chunks, step i shows frame i and lasts the header's rate.
    return Riff({Header(2, 2, rate),
                 List("fram", {Chunk("icon", CursorFile(Square(32, kRed), {16, 16})),
                               Chunk("icon", CursorFile(Square(32, kBlue), {16, 16}))})});
}

// Frames are held with premultiplied colours, so expected colours need the same conversion:
// kGreen's blue of 40 at alpha 128 becomes about 20.
QRgb Premultiplied(QRgb c) { return qPremultiply(c); }

TEST(AniCursor, ReadsFramesHotSpotsAndSteps) {
    CAniCursor cursor;
    std::string error;
    ASSERT_TRUE(cursor.Read(Sequenced(), &error)) << error;
    ASSERT_EQ(cursor.Frames().size(), 3u);
    const struct {
        QSize size;
        QPoint hotSpot;
        QRgb colour;
    } frames[] = {{{32, 32}, {3, 5}, kRed}, {{32, 32}, {31, 0}, kBlue}, {{24, 24}, {7, 9}, kGreen}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const AniCursorFrame& frame = cursor.Frames()[i];
        EXPECT_EQ(frame.image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(frame.image.size(), frames[i].size);
        EXPECT_EQ(frame.hotSpot, frames[i].hotSpot);
        EXPECT_EQ(frame.image.pixel(0, 0), 0u) << "the transparent corner";
        // Pixel (10, 10) lies inside even the smallest square, away from the transparent corner.
        // The tolerance of 1 allows for rounding when the half-transparent green is premultiplied.
        const QRgb pixel = frame.image.pixel(10, 10);
        EXPECT_NEAR(qAlpha(pixel), qAlpha(Premultiplied(frames[i].colour)), 1);
        EXPECT_NEAR(qRed(pixel), qRed(Premultiplied(frames[i].colour)), 1);
        EXPECT_NEAR(qBlue(pixel), qBlue(Premultiplied(frames[i].colour)), 1);
    }
    ASSERT_EQ(cursor.Steps().size(), 4u);
    // A jiffy is a sixtieth of a second, so 3 jiffies are 3 * 1000 / 60 = 50 ms.
    const int order[] = {2, 0, 1, 0}, jiffies[] = {3, 6, 9, 12}, ms[] = {50, 100, 150, 200};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cursor.Steps()[i].frame, order[i]);
        EXPECT_EQ(cursor.Steps()[i].jiffies, jiffies[i]);
        EXPECT_EQ(cursor.StepMilliseconds(i), ms[i]);
    }
}

TEST(AniCursor, ToleratedForms) {
    const std::string two = TwoFrames();
    const std::string icons =
        Riff({Header(1, 1, 0), List("fram", {Chunk("icon", IconFile({Square(32, kRed)}))})});
    // Sizes 16, 32 and 48 in one cursor: the 32 is taken, with its own hot spot.
    const std::string sizes = Riff(
        {Header(1, 1, 4000000000u),
         List("fram",
              {Chunk("icon", IconFile({Square(16, kRed), Square(32, kBlue), Square(48, kGreen)}, 2,
                                      {{1, 1}, {20, 21}, {40, 41}}))})});
    // Each file departs from the plain form yet has to be read. The "abcd" chunk holds three
    // bytes, so a pad byte follows it, and a reader that did not skip the pad would look for the
    // next chunk one byte early. The rate of 4000000000 does not fit a signed 32-bit int, so it
    // has to be capped before it is stored as one.
    const struct {
        const char* what;
        std::string file;
        QSize size;
        QPoint hotSpot;
        int jiffies;
    } cases[] = {
        {"bytes after the form", two + "trailing", {32, 32}, {16, 16}, 10},
        {"a title, an unknown chunk and an odd chunk before the frames",
         Riff({List("INFO", {Chunk("INAM", std::string("sit\0", 4))}), Chunk("abcd", "odd"),
               Header(2, 2, 10),
               List("fram", {Chunk("icon", CursorFile(Square(32, kRed), {16, 16})),
                             Chunk("icon", CursorFile(Square(32, kBlue), {16, 16}))})}),
         {32, 32},
         {16, 16},
         10},
        {"an icon's hot spot is its centre; rate 0 is one jiffy", icons, {32, 32}, {16, 16}, 1},
        {"the entry nearest 32; a huge rate is capped",
         sizes,
         {32, 32},
         {20, 21},
         CAniCursor::kMaxJiffies},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAniCursor cursor;
        std::string error;
        ASSERT_TRUE(cursor.Read(c.file, &error)) << error;
        EXPECT_EQ(cursor.Frames()[0].image.size(), c.size);
        EXPECT_EQ(cursor.Frames()[0].hotSpot, c.hotSpot);
        EXPECT_EQ(cursor.Steps()[0].jiffies, c.jiffies);
    }
    CAniCursor cursor;
    ASSERT_TRUE(cursor.Read(sizes));
    // The three pictures differ in colour, so blue shows that the pixels come from the same entry
    // as the size and the hot spot.
    EXPECT_EQ(cursor.Frames()[0].image.pixel(10, 10), Premultiplied(kBlue));
}

TEST(AniCursor, BadFilesReadAsNoCursor) {
    const std::string good = TwoFrames();
    const std::string red = Chunk("icon", CursorFile(Square(32, kRed), {1, 1}));
    const std::string cursorFile = CursorFile(Square(32, kRed), {1, 1});
    std::string pastEnd = cursorFile;  // the entry's picture offset beyond the file
    // The file header takes 6 bytes and its one entry 16, with the picture offset in bytes 18 to
    // 21, lowest byte first. Setting the top byte turns the offset 22 into 0x7F000016, far past
    // the end.
    pastEnd[21] = '\x7f';
    std::string hugeBitmap = cursorFile;  // the bitmap header claims 4096 pixels a side
    // The bitmap starts at 22, and its width and height follow a 4-byte size field. The height in
    // an icon counts the colour rows and the mask rows together, hence 8192 for 4096.
    hugeBitmap.replace(22 + 4, 8, U32s({4096, 8192}));
    // The reason is a part of the expected message, which ties each file to the check meant to
    // refuse it; a file refused for something else fails the test. In the huge PNG the entry's
    // width byte holds 300 & 0xFF = 44, so only the picture itself tells the real size. The
    // padding chunk alone is as long as the file limit, so its chunk header already puts the file
    // over.
    const struct {
        const char* what;
        std::string file;
        const char* reason;
    } cases[] = {
        {"empty", "", "not an animated cursor"},
        {"only the RIFF tag", "RIFF", "not an animated cursor"},
        {"another form", "RIFF" + U32s({4}) + "WAVE", "not an animated cursor"},
        {"truncated", good.substr(0, good.size() - 10), "truncated"},
        {"the RIFF size past the end", "RIFF" + U32s({0x7fffffff}) + good.substr(8), "truncated"},
        {"a chunk size past the end", Riff({Header(1, 1, 1), Chunk("LIST", "fram" + red, 1 << 20)}),
         "a chunk runs past"},
        {"a frame past the end of its list",
         Riff({Header(1, 1, 1), Chunk("LIST", "fram" + Chunk("icon", "abcd", 100))}),
         "a frame runs past"},
        {"no header", Riff({List("fram", {red})}), "no header"},
        {"a short header", Riff({Chunk("anih", U32s({20, 1, 1, 0, 0})), List("fram", {red})}),
         "too short"},
        {"two headers", Riff({Header(1, 1, 1), Header(1, 1, 1), List("fram", {red})}),
         "two headers"},
        {"raw bitmap frames", Riff({Header(1, 1, 1, 0), List("fram", {red})}), "not icons"},
        {"no frames", Riff({Header(0, 1, 1), List("fram", {})}), "count"},
        {"too many frames", Riff({Header(CAniCursor::kMaxFrames + 1, 1, 1), List("fram", {red})}),
         "count"},
        {"no steps", Riff({Header(1, 0, 1), List("fram", {red})}), "count"},
        {"too many steps",
         Riff({Header(1, CAniCursor::kMaxSteps + 1, 1, kIcon | kSequence), List("fram", {red})}),
         "count"},
        {"fewer frames than the header says", Riff({Header(2, 2, 1), List("fram", {red})}),
         "fewer frames"},
        {"more steps than frames, no sequence", Riff({Header(1, 2, 1), List("fram", {red})}),
         "more steps than frames"},
        {"a sequence flag without its chunk",
         Riff({Header(1, 1, 1, kIcon | kSequence), List("fram", {red})}),
         "sequence chunk is short"},
        {"a short sequence", Riff({Header(1, 2, 1), Chunk("seq ", U32s({0})), List("fram", {red})}),
         "sequence chunk is short"},
        {"a step past the frames",
         Riff({Header(1, 1, 1), Chunk("seq ", U32s({1})), List("fram", {red})}), "does not exist"},
        {"a short rate chunk",
         Riff({Header(1, 1, 1), Chunk("rate", std::string(3, '\1')), List("fram", {red})}),
         "rate chunk is short"},
        {"a frame that is no icon", Riff({Header(1, 1, 1), List("fram", {Chunk("icon", "junk")})}),
         "not an icon file"},
        {"a picture past its file", Riff({Header(1, 1, 1), List("fram", {Chunk("icon", pastEnd)})}),
         "runs past its file"},
        {"a huge bitmap", Riff({Header(1, 1, 1), List("fram", {Chunk("icon", hugeBitmap)})}),
         "too large"},
        {"a huge PNG",
         Riff({Header(1, 1, 1),
               List("fram", {Chunk("icon", PngCursorFile(Square(300, kRed), {0, 0}))})}),
         "too large"},
        {"a file over the size limit",
         Riff({Header(1, 1, 1), Chunk("pad ", std::string(CAniCursor::kMaxFileSize, '\0')),
               List("fram", {red})}),
         "file is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAniCursor cursor;
        // A good file is read first, so that the checks below prove that a failed Read drops the
        // earlier frames and steps instead of keeping them.
        ASSERT_TRUE(cursor.Read(good));
        std::string error;
        EXPECT_FALSE(cursor.Read(c.file, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(cursor.IsNull());
        EXPECT_TRUE(cursor.Steps().empty());
    }
}

// Gives each test a fresh folder with a readable and a cut-off cursor file, both under lower-case
// names, and removes it afterwards.
class AniCursorFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/util_ani_XXXXXX";
        m_dir = mkdtemp(pattern);
        fs::create_directories(m_dir + "/room");
        std::ofstream(m_dir + "/room/sitdown.ani", std::ios::binary) << TwoFrames();
        // The first 100 bytes end inside the first frame, whose data starts at byte 76, while the
        // RIFF size still claims the whole file.
        std::ofstream(m_dir + "/room/bad.ani", std::ios::binary) << TwoFrames().substr(0, 100);
    }
    void TearDown() override {
        // With an error code remove_all reports a failed removal there instead of throwing out of
        // the tear-down.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string m_dir;
};

TEST_F(AniCursorFiles, LoadFindsTheFileWithoutRegardToCase) {
    CAniCursor cursor;
    // The backslashes and the changed case of folder and file both have to be resolved to reach
    // room/sitdown.ani.
    EXPECT_TRUE(cursor.Load(m_dir + "\\ROOM\\SitDown.ANI"));
    EXPECT_EQ(cursor.Frames().size(), 2u);
    EXPECT_FALSE(cursor.Load(m_dir + "\\room\\bad.ani"));
    EXPECT_TRUE(cursor.IsNull());
    // Loaded again so that the missing file has a cursor to clear; after bad.ani it was null
    // already.
    ASSERT_TRUE(cursor.Load(m_dir + "/room/sitdown.ani"));
    EXPECT_FALSE(cursor.Load(m_dir + "/room/missing.ani"));
    EXPECT_TRUE(cursor.IsNull());
}

// The cursor a widget shows: its picture and hot spot.
QImage CursorImage(const QWidget& widget) {
    // QImage's comparison takes images of different formats as unequal, so the picture is brought
    // to the format of the frames.
    return widget.cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(AniCursorPlayer, CyclesTheStepsOnTheWidget) {
    CAniCursor cursor;
    ASSERT_TRUE(cursor.Read(Sequenced()));
    CAniCursorPlayer player;
    player.SetCursor(cursor);
    QWidget widget;
    player.Play(&widget);
    EXPECT_TRUE(player.IsPlaying());
    // The fifth entry is the first step again: after step 3, Advance wraps to 0. No events are
    // handled in the loop, so the timer cannot add steps of its own.
    const int order[] = {2, 0, 1, 0, 2};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const AniCursorFrame& frame = cursor.Frames()[order[i]];
        EXPECT_EQ(player.Step(), i % 4);
        EXPECT_EQ(CursorImage(widget), frame.image);
        EXPECT_EQ(widget.cursor().hotSpot(), frame.hotSpot);
        player.Advance();
    }
    // Moving over the widget again leaves the animation where it is.
    const int step = player.Step();
    // The loop's last Advance left the player at step 1, so a restart by this second Play would
    // show as step 0.
    player.Play(&widget);
    EXPECT_EQ(player.Step(), step);

    player.Stop();
    // A cursor set by someone else after Stop has to survive a late Advance.
    widget.setCursor(Qt::PointingHandCursor);
    player.Advance();
    EXPECT_EQ(widget.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(player.IsPlaying());
}

TEST(AniCursorPlayer, TimerShowsTheNextFrame) {
    CAniCursor cursor;
    // One jiffy a step, about 17 ms, keeps the wait for the timer short.
    ASSERT_TRUE(cursor.Read(TwoFrames(1)));
    CAniCursorPlayer player;
    player.SetCursor(cursor);
    QWidget widget;
    player.Play(&widget);
    ASSERT_EQ(CursorImage(widget), cursor.Frames()[0].image);
    // The macro runs the event loop until the step matches or 2000 ms pass, which lets the timer
    // fire. The second wait, for step 0, shows that the timer goes on after the first change and
    // wraps.
    QTRY_COMPARE_WITH_TIMEOUT(player.Step(), 1, 2000);
    EXPECT_EQ(CursorImage(widget), cursor.Frames()[1].image);
    QTRY_COMPARE_WITH_TIMEOUT(player.Step(), 0, 2000);
}

TEST(AniCursorPlayer, NullCursorShowsTheArrowAndAGoneWidgetStops) {
    CAniCursorPlayer player;
    CAniCursor bad;
    EXPECT_FALSE(bad.Read("RIFF"));
    player.SetCursor(bad);
    QWidget widget;
    // The hand is set first so that the arrow can only come from Play.
    widget.setCursor(Qt::PointingHandCursor);
    player.Play(&widget);
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
    player.Advance();
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);

    CAniCursor good;
    ASSERT_TRUE(good.Read(TwoFrames(1)));
    player.SetCursor(good);  // a skin reload while playing
    // The new cursor shows at once, without another Play, because the player still has its widget.
    EXPECT_EQ(CursorImage(widget), good.Frames()[0].image);
    // Held by a pointer so that the widget can be destroyed while the player is still playing on
    // it.
    auto other = std::make_unique<QWidget>();
    player.Play(other.get());
    other.reset();
    EXPECT_FALSE(player.IsPlaying());
    player.Advance();  // and the timer firing later touches nothing
    ASSERT_TRUE(Testing::HandleTimersDueWithin(30));
    EXPECT_FALSE(player.IsPlaying());
}

}  // namespace
