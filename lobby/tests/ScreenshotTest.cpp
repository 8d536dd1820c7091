// Pictures of the lobby's windows in the default skin, saved in the build folder's "screenshots"
// for review: the login window, the main screen after the login and the update prompt. Each must
// show a window drawn from the skin, not an empty or flat frame.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>
#include <set>
#include <string>

#include "account/LoginDlg.h"
#include "lobby/tests/LobbyFixture.h"
#include "room/ClassShowWnd.h"
#include "room/RoomWnd.h"
#include "skin/tests/SkinFiles.h"
#include "testing/WindowSystem.h"
#include "update/UpdateDlg.h"
#include "util/CodePage.h"

namespace {

using LobbyTest::LobbyDlgTest;
using LobbyTest::TestLobbyDlg;

std::string GameList() {
    const char* names[] = {"斗地主", "升级", "中国象棋", "围棋", "麻将", "五子棋"};
    std::string lua = "version = \"1.0\"\nclassnum = 6\n";
    for (int i = 1; i <= 6; ++i) {
        const std::string id = "0" + std::to_string(i);
        lua += "class" + id + " = { id = " + std::to_string(i) + ", type = 0, classname = \"" +
               names[i - 1] + "\", pic = \"class" + std::to_string(1 + (i + 1) % 2) +
               ".png\", roomnum = 1,\n  roominfo01 = { roomid = " + std::to_string(100 + i) +
               ", roomtype = 2, gamekey = \"testgame\" } }\n";
    }
    return lua;
}

// Distinct colours in the picture: a drawn window has its background, borders, captions and
// icons; an unskinned or unpainted one has one or two.
size_t Colours(const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
    }
    return seen.size();
}

// Saves the picture and reads it back, so that what the review sees is what was checked.
QImage Save(const QImage& image, const char* name) {
    const QString dir = QString::fromStdString(SkinTest::BinaryDir()) + "screenshots";
    QDir().mkpath(dir);
    const QString path = dir + "/" + name + ".png";
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    return QImage(path);
}

class ScreenshotTest : public LobbyDlgTest {
  protected:
    void SetUp() override {
        LobbyDlgTest::SetUp();
        home.Write("gamelist.lua", Utf8ToAnsi(GameList()));
    }
    void TearDown() override {
        dlg.OnDestroy();
        LobbyDlgTest::TearDown();
    }
    TestLobbyDlg dlg;
};

TEST_F(ScreenshotTest, LoginWindowMainScreenAndUpdatePrompt) {
    ASSERT_TRUE(dlg.OnInitDialog());

    CLoginDlg* login = dlg.LoginDlg();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(login->isVisible());
    const QImage loginShot = Save(Testing::ScreenImage(login), "login");
    ASSERT_FALSE(loginShot.isNull());
    EXPECT_EQ(loginShot.size(), login->size());
    EXPECT_GT(Colours(loginShot), 16u);

    // The main screen as the lobby login leaves it: full size, the class page filled.
    dlg.ConnectSignUpSvr();
    dlg.FillGameClassPage();
    ASSERT_NE(dlg.RoomWnd(), nullptr);
    ASSERT_EQ(dlg.RoomWnd()->ClassPage()->Boxes().size(), 6u);
    // Shown as the lobby login shows it.
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QImage mainShot = Save(Testing::ScreenImage(&dlg), "lobby");
    ASSERT_FALSE(mainShot.isNull());
    EXPECT_EQ(mainShot.size(), QSize(1024, 738));
    EXPECT_GT(Colours(mainShot), 16u);
    // The class page is drawn inside the main screen, not left as the background.
    const QImage page = mainShot.copy(QRect(dlg.RoomWnd()->pos(), dlg.RoomWnd()->size()));
    EXPECT_GT(Colours(page), 8u);

    CUpdateDlg* update = dlg.UpdateDlg();
    ASSERT_NE(update, nullptr);
    update->show();
    const QImage updateShot = Save(Testing::ScreenImage(update), "update");
    ASSERT_FALSE(updateShot.isNull());
    EXPECT_EQ(updateShot.size(), update->size());
    EXPECT_GT(Colours(updateShot), 8u);
}

}  // namespace
