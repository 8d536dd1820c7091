/*
 * Checks two skinned controls, a line edit with a browse button and a slider, by reading pixels
 * from a screenshot of the shown window. Each skin image is written to a temporary directory in
 * known flat colours, so a single pixel tells which frame was drawn. The window is shown first in
 * the edit tests, then Init loads the strip, and simulated mouse events drive the frame changes.
 * The slider test sets its images before showing the slider and swaps them afterwards.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "skin/MyEditBrowse.h"
#include "skin/MySlider.h"
#include "skin/SkinAssets.h"
#include "skin/tests/Host.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"

namespace {

// The order matters: the tests expect index 0 at rest, 1 under the pointer and 2 while pressed.
// All four colours differ, so a wrong frame cannot pass for the right one.
const QColor kFrames[] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200),
                          QColor(200, 200, 0)};

class EditBrowseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        strip = SkinTest::WriteStrip(dir, "browse.png", 16, 16, 4, 1,
                                     {std::begin(kFrames), std::end(kFrames)});
        edit.resize(160, 22);
        host.Show(&edit);
    }
    void TearDown() override { Testing::SaveScreenIfFailed(&edit); }
    QColor ButtonPixel() {
        return Testing::ScreenImage(&edit).pixelColor(edit.ButtonRect().center());
    }

    // Members are destroyed in reverse order, so the edit goes before the host that shows it, and
    // the directory holding the strip goes last.
    QTemporaryDir dir;
    std::string strip;
    SkinTest::Host host;
    CMyEditBrowse edit;
};

TEST_F(EditBrowseTest, ButtonFramesFollowTheMouse) {
    edit.Init(strip, CMyEditBrowse::MODE_CUSTOM);
    EXPECT_EQ(edit.BrowseCaption(), "...");
    const QPoint button = edit.ButtonRect().center();
    EXPECT_EQ(ButtonPixel(), kFrames[0]);
    Testing::MoveTo(&edit, button);
    EXPECT_EQ(ButtonPixel(), kFrames[1]);
    Testing::Press(&edit, button);
    EXPECT_EQ(ButtonPixel(), kFrames[2]);
    Testing::Release(&edit, button);
    // The release leaves the pointer on the button, so it has to leave before the rest frame can
    // be expected.
    Testing::LeaveAll();
    EXPECT_EQ(ButtonPixel(), kFrames[0]);
    EXPECT_EQ(edit.text(), "");  // the custom button does nothing of its own
}

TEST_F(EditBrowseTest, AChosenFolderShowsItsEnd) {
    edit.Init(strip, CMyEditBrowse::MODE_FOLDER);
    // The 60 repeated letters make the path far too long for the 160 pixel edit, so its end is
    // visible only if the text scrolls.
    const QString folder = "/home/player/" + QString(60, 'x') + "/games/skins/end";
    int askedMode = -1;
    edit.SetBrowseDialog([&](int mode, const QString&) {
        askedMode = mode;
        return folder;
    });
    edit.setCursorPosition(0);
    const QPoint button = edit.ButtonRect().center();
    Testing::Click(&edit, button);
    EXPECT_EQ(askedMode, CMyEditBrowse::MODE_FOLDER);
    EXPECT_EQ(edit.text(), folder);
    EXPECT_EQ(edit.cursorPosition(), folder.size());

    // Nothing chosen leaves the text alone.
    edit.SetBrowseDialog([](int, const QString&) { return QString(); });
    Testing::Click(&edit, button);
    EXPECT_EQ(edit.text(), folder);

    QLineEdit plain;
    plain.setText("abcdef");
    plain.setCursorPosition(1);
    EditScrollToEnd(&plain);
    EXPECT_EQ(plain.cursorPosition(), 6);
}

TEST_F(EditBrowseTest, WithoutAStripTheButtonDrawsNothing) {
    edit.Init(dir.filePath("missing.png").toStdString(), CMyEditBrowse::MODE_FILE);
    edit.SetButtonImage(strip);  // nothing loaded before: nothing is loaded now
    const QColor pixel = ButtonPixel();
    for (const QColor& frame : kFrames) EXPECT_NE(pixel, frame);
}

TEST(MySlider, ChannelStretchedAndThumbFramesByState) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto channel =
        SkinLoadImage(SkinTest::WriteStrip(dir, "channel.png", 4, 4, 1, 1, {QColor(10, 120, 10)}));
    const auto thumb = SkinLoadImage(SkinTest::WriteStrip(
        dir, "thumb.png", 8, 12, 4, 1, {std::begin(kFrames), std::end(kFrames)}));
    ASSERT_TRUE(channel && thumb);
    SkinTest::Host host;
    CMySlider slider(Qt::Horizontal);
    slider.resize(200, 24);
    slider.setRange(0, 100);
    slider.setValue(50);
    // The slider gets raw pointers. Both images are declared before it and so outlive it.
    slider.SetImages(channel.get(), thumb.get());
    host.Show(&slider);
    auto at = [&](QPoint p) { return Testing::ScreenImage(&slider).pixelColor(p); };
    const QPoint centre = slider.ThumbRect().center();
    // These two points lie near opposite corners of the 200 by 24 slider, which a 4 by 4 channel
    // image reaches only when stretched.
    EXPECT_EQ(at({2, 2}), QColor(10, 120, 10));
    EXPECT_EQ(at({197, 21}), QColor(10, 120, 10));
    EXPECT_EQ(at(centre), kFrames[0]);
    Testing::Press(&slider, centre);  // held on the thumb
    EXPECT_TRUE(slider.isSliderDown());
    EXPECT_EQ(at(centre), kFrames[2]);
    Testing::Release(&slider, centre);
    // Pressing and releasing at one point is no drag, so the value stays 50 and the saved centre
    // still marks the thumb's place.
    EXPECT_EQ(slider.value(), 50);
    Testing::SaveScreenIfFailed(&slider);
    slider.SetImages(channel.get(), nullptr);  // no thumb image: no thumb at all
    EXPECT_EQ(at(centre), QColor(10, 120, 10));
    slider.SetImages(nullptr, nullptr);
    const QColor bare = at({2, 2});
    EXPECT_NE(bare, QColor(10, 120, 10));
}

}  // namespace
