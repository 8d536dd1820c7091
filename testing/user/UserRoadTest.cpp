// The user-level run: the real Lobby, LocalPlatform and Refreshkit as processes on a virtual X
// display, used only through X input at the places the screen shows, in one lobby start. Each
// step checks its outcome in the platform's journal, the lobby's files and the screen; a failed
// step leaves what the screen showed in <build>/test-grabs/UserRoad.<step>.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/user/LobbySession.h"

namespace {

using namespace std::chrono_literals;
using UserTest::CLobbySession;
using UserTest::Fetched;
using UserTest::Message;
using UserTest::TopWindow;

class UserRoad : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(lobby.Start()) << lobby.Error(); }
    void TearDown() override {
        if (HasFailure()) {
            const char* build = std::getenv("LOBBY_BINARY_DIR");
            lobby.SaveScreen(std::string(build != nullptr ? build : ".") + "/test-grabs/UserRoad." +
                             step + ".png");
        }
        lobby.Stop();
    }
    // Names the step a failure is told under.
    void Step(const char* name) { step = name; }

    // The topmost message box on screen and the place of its button drawn from picture
    // ("msgbox/btn_ok.png", "msgbox/btn_quitlobby.png"): the box is a window as large as the
    // skin's box picture, and only a button that shows can be pressed.
    std::optional<QRect> BoxButton(const std::string& picture, std::chrono::milliseconds limit) {
        const auto box = lobby.WaitWindow(lobby.SizedLike("msgbox/msgbox.png"), limit);
        if (!box) return std::nullopt;
        return lobby.WaitPicture(lobby.Skin(picture, 4, 0), box->rect, 5s);
    }

    CLobbySession lobby;
    std::string step = "start";
};

TEST_F(UserRoad, APlayerUsesTheLobbyWithMouseAndKeyboard) {
    const Peer::Account& player = lobby.World().accounts.at(0);
    UserTest::CXScreen& screen = lobby.Screen();

    Step("log in");
    const auto login = lobby.WaitWindow(lobby.SizedLike("login/bkg.png"), 90s);
    ASSERT_TRUE(login) << "no login window on the screen";
    // The advert page takes the keyboard once it has loaded: the typing waits for it.
    ASSERT_GE(lobby.WaitJournal(Fetched("/advert.html"), 0, 60s), 0);
    ASSERT_TRUE(lobby.WaitStill(login->rect));
    // The two edits are the boxes of the edit colour the login skin names.
    const auto edits = UserTest::FindBoxes(
        screen.Grab(), lobby.SkinColour("login/config.ini", "config", "editbkgcolor"), login->rect,
        {100, 12}, {320, 40});
    ASSERT_GE(edits.size(), 2u) << "the account and password edits do not show";
    screen.Click(edits[0].center());
    screen.Type(player.account);
    screen.Click(edits[1].center());
    screen.Type(player.password);
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("login/btn_login.png", 4, 0), login->rect, 5s));
    ASSERT_GE(lobby.WaitJournal(Message("auth", 10001, "digest", "ok"), 0, 60s), 0);
    ASSERT_GE(lobby.WaitJournal(Message("lobby", 11001, "digest", "ok"), 0, 60s), 0);
    const auto main = lobby.WaitWindow(lobby.SizedLike("lobby/bkg.png"), 60s);
    ASSERT_TRUE(main) << "the main screen does not show";
    ASSERT_TRUE(lobby.WaitWindowGone(lobby.SizedLike("login/bkg.png"), 10s));

    Step("dismiss a notice");
    // The day's first login brings the gift bag; claiming it is answered with a notice.
    const auto gift = lobby.WaitWindow(lobby.SizedLike("giftbag/bkg.png"), 30s);
    ASSERT_TRUE(gift) << "the day's gift bag does not show";
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("giftbag/btn_get.png", 4, 0), gift->rect, 15s))
        << "the gift bag's claim button is not on the screen";
    ASSERT_GE(lobby.WaitJournal(Message("lobby", 11093)), 0);
    const auto ok = BoxButton("msgbox/btn_ok.png", 15s);
    ASSERT_TRUE(ok) << "no notice with its OK button on the screen";
    screen.Click(ok->center());
    EXPECT_TRUE(lobby.WaitWindowGone(lobby.SizedLike("msgbox/msgbox.png"), 10s))
        << "the notice stays after its OK button was pressed";
}

}  // namespace
