// The lobby's update prompt: its picture, its two buttons, keys that do nothing, a skin switch
// that keeps its size, and its return after a failed download.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "skin/tests/OwnerRecorder.h"
#include "skin/tests/Pixels.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "update/UpdateDlg.h"

namespace {

using SkinTest::WriteStrip;

struct SkinColours {
    QColor background, close, update;
};
const SkinColours kFirst{QColor(30, 60, 90), QColor(200, 20, 20), QColor(20, 160, 40)};
const SkinColours kSecond{QColor(90, 40, 120), QColor(230, 200, 10), QColor(10, 120, 220)};
const QColor kHover(255, 255, 255), kPressed(0, 0, 0), kDisabled(128, 128, 128);

constexpr QPoint kOnClose(280, 15);
constexpr QPoint kOnUpdate(150, 89);
constexpr QPoint kOnBackground(40, 110);

// A skin root with the prompt's folder and the shared close button, in flat colours.
std::string WriteSkin(const QTemporaryDir& root, const QString& name, const SkinColours& colours,
                      int width, int height, bool withUpdateButton = true) {
    QDir(root.path()).mkpath(name + "/update");
    QDir(root.path()).mkpath(name + "/common");
    if (width > 0)
        WriteStrip(root, name + "/update/bkg.png", width, height, 1, 1, {colours.background});
    WriteStrip(root, name + "/common/btn_cls.png", 21, 21, 4, 1,
               {colours.close, kHover, kPressed, kDisabled});
    if (withUpdateButton) {
        WriteStrip(root, name + "/update/btn_update.png", 80, 28, 4, 1,
                   {colours.update, kHover, kPressed, kDisabled});
    }
    return root.filePath(name).toStdString() + "/update\\";
}

QColor At(CUpdateDlg& dlg, QPoint p) { return Testing::ScreenImage(&dlg).pixelColor(p); }

class UpdateDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        dlg.SetStartFunction([this] {
            ++starts;
            visibleAtStart = dlg.isVisible();
        });
    }
    void TearDown() override {
        if (dlg.isVisible()) Testing::SaveScreenIfFailed(&dlg);
    }
    void Click(QPoint at) {
        Testing::MoveTo(&dlg, at);
        Testing::Click(&dlg, at);
    }
    int QuitsPosted() {
        QCoreApplication::processEvents();
        int n = 0;
        for (const SkinTest::Received& r : owner.got) n += r.id == WM_LOBBY_QUIT;
        return n;
    }

    QTemporaryDir root;
    SkinTest::OwnerRecorder owner;
    CUpdateDlg dlg{&owner};
    int starts = 0;
    bool visibleAtStart = true;
};

TEST_F(UpdateDlgTest, TakesItsPictureAndDrawsItsButtons) {
    dlg.BuildControls(WriteSkin(root, "one", kFirst, 300, 130));
    EXPECT_EQ(dlg.size(), QSize(300, 130));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(At(dlg, kOnBackground), kFirst.background);
    EXPECT_EQ(At(dlg, kOnClose), kFirst.close);
    EXPECT_EQ(At(dlg, kOnUpdate), kFirst.update);
    EXPECT_EQ(At(dlg, QPoint(0, 0)), kFirst.background);  // square corners
    EXPECT_TRUE(dlg.mask().isEmpty());
    Testing::MoveTo(&dlg, kOnBackground);  // the pointer may stand on the button from before
    Testing::MoveTo(&dlg, kOnUpdate);
    EXPECT_EQ(At(dlg, kOnUpdate), kHover);
}

TEST_F(UpdateDlgTest, EnterEscAndTheSystemCloseDoNothing) {
    dlg.BuildControls(WriteSkin(root, "one", kFirst, 300, 130));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        Testing::Key(&dlg, key);
        EXPECT_TRUE(dlg.isVisible()) << key;
    }
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(QuitsPosted(), 0);
}

// The update button hides the prompt before the upgrade starts; close asks the main window to
// quit; a failed download brings the prompt back.
TEST_F(UpdateDlgTest, ButtonsStartTheUpgradeOrQuit) {
    dlg.BuildControls(WriteSkin(root, "one", kFirst, 300, 130));
    dlg.show();
    Click(kOnUpdate);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(visibleAtStart);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(QuitsPosted(), 0);

    dlg.OnLobbyUpdateFailed();
    EXPECT_TRUE(dlg.isVisible());
    Click(kOnClose);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(QuitsPosted(), 1);
    EXPECT_EQ(starts, 1);
    // A press on the background is no click.
    dlg.show();
    Click(kOnBackground);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(starts, 1);
}

TEST_F(UpdateDlgTest, APressOnTheBackgroundDragsIt) {
    dlg.BuildControls(WriteSkin(root, "one", kFirst, 300, 130));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QPoint before = dlg.pos();
    Testing::Press(&dlg, kOnBackground);
    Testing::MoveTo(&dlg, kOnBackground + QPoint(30, 20));
    // The prompt has followed the pointer: it is over the place pressed again.
    Testing::Release(&dlg, kOnBackground);
    EXPECT_EQ(dlg.pos(), before + QPoint(30, 20));
    EXPECT_EQ(starts, 0);
}

TEST_F(UpdateDlgTest, ASkinSwitchKeepsItsSize) {
    dlg.BuildControls(WriteSkin(root, "one", kFirst, 300, 130));
    dlg.show();
    dlg.ReloadSkin(WriteSkin(root, "two", kSecond, 400, 200));
    EXPECT_EQ(dlg.size(), QSize(300, 130));
    EXPECT_EQ(At(dlg, kOnBackground), kSecond.background);
    EXPECT_EQ(At(dlg, kOnClose), kSecond.close);
    EXPECT_EQ(At(dlg, kOnUpdate), kSecond.update);
    EXPECT_TRUE(dlg.isVisible());
}

// Without a picture the prompt keeps its size and its buttons work; without its strip the
// update button is left out and close still works.
TEST_F(UpdateDlgTest, MissingFilesLeaveWhatRemains) {
    const QSize initial = dlg.size();
    dlg.BuildControls(WriteSkin(root, "bare", kFirst, 0, 0));
    EXPECT_EQ(dlg.size(), initial);
    dlg.resize(300, 130);
    dlg.show();
    Click(kOnUpdate);
    EXPECT_EQ(starts, 1);

    CUpdateDlg noUpdate(&owner);
    noUpdate.BuildControls(WriteSkin(root, "half", kFirst, 300, 130, false));
    noUpdate.show();
    Testing::Click(&noUpdate, kOnUpdate);
    EXPECT_TRUE(noUpdate.isVisible());
    EXPECT_EQ(Testing::ScreenImage(&noUpdate).pixelColor(kOnUpdate), kFirst.background);
    Testing::Click(&noUpdate, kOnClose);
    EXPECT_FALSE(noUpdate.isVisible());
    EXPECT_EQ(QuitsPosted(), 1);
}

// The default skin gives the prompt its picture and both buttons.
TEST_F(UpdateDlgTest, DefaultSkin) {
    const std::string folder = SkinTest::BinaryDir() + "resource/update\\";
    dlg.BuildControls(folder);
    EXPECT_EQ(dlg.size(), QSize(300, 130));
    dlg.show();
    Click(kOnUpdate);
    EXPECT_EQ(starts, 1);
}

}  // namespace
