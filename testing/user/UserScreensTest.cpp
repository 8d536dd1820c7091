// The pictures for people: every window of both programs in the default skin, as the screen of
// the virtual display shows it once real input has opened it, one PNG each (the window's area
// of the screen) in the folder that USER_SCREENS_DIR names. Slow and not part of the test
// command: scripts/screens runs it and makes a contact sheet of the pictures.
#include <gtest/gtest.h>

#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/TempDir.h"
#include "testing/user/LobbySession.h"

namespace {

using namespace std::chrono_literals;
using UserTest::CLobbySession;
using UserTest::Message;
using UserTest::TopWindow;

class UserScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* folder = std::getenv("USER_SCREENS_DIR");
        if (folder == nullptr || *folder == '\0')
            GTEST_SKIP() << "USER_SCREENS_DIR names no folder";
        m_folder = folder;
    }

    // <folder>/<nn>-<name>.png, numbered in the order the pictures are taken.
    std::string NextFile(const std::string& name) {
        const std::string number = QString::asprintf("%02d", ++m_count).toStdString();
        return m_folder + "/" + number + "-" + name + ".png";
    }

    // The area of the screen as it shows now, as <folder>/<nn>-<name>.png.
    void Shot(CLobbySession& lobby, const std::string& name, const QRect& area) {
        const QRect shown = area.intersected(QRect(QPoint(0, 0), lobby.Screen().Size()));
        const std::string file = NextFile(name);
        EXPECT_TRUE(lobby.Screen().Grab().copy(shown).save(QString::fromStdString(file))) << file;
    }
    // The windows together, as one picture of the area they span; what no window of them
    // covers there (the bare root window) is painted a plain grey.
    void Shot(CLobbySession& lobby, const std::string& name, const std::vector<QRect>& windows) {
        QRect area;
        QRegion covered;
        for (const QRect& w : windows) {
            area = area.united(w);
            covered += w;
        }
        area = area.intersected(QRect(QPoint(0, 0), lobby.Screen().Size()));
        QImage picture = lobby.Screen().Grab().copy(area);
        QPainter painter(&picture);
        painter.setClipRegion(QRegion(area).subtracted(covered).translated(-area.topLeft()));
        painter.fillRect(picture.rect(), QColor(232, 232, 232));
        painter.end();
        const std::string file = NextFile(name);
        EXPECT_TRUE(picture.save(QString::fromStdString(file))) << file;
    }
    // Takes the message box that shows next, within limit, and answers it by the button drawn
    // from answer ("msgbox/btn_ok.png"); false when it or its button does not show, or it stays.
    bool ShotBox(CLobbySession& lobby, const std::string& name, const std::string& answer,
                 std::chrono::milliseconds limit = 15s) {
        const auto box = lobby.WaitWindow(lobby.SizedLike("msgbox/msgbox.png"), limit);
        if (!box) return false;
        lobby.WaitStill(box->rect);
        Shot(lobby, name, box->rect);
        const auto button = lobby.BoxButton(answer);
        if (!button) return false;
        lobby.Screen().Click(button->center());
        return lobby.WaitWindowGone(lobby.SizedLike("msgbox/msgbox.png"), 10s);
    }
    // Presses the button drawn from picture in area, waits for a window of the lobby as large as
    // background, takes its picture and closes it by the close button in its top right corner.
    // False when something does not show.
    bool OpenShotClose(CLobbySession& lobby, const std::string& name, const QImage& button,
                       const QRect& area, const QImage& background,
                       const QImage& closeButton = {}) {
        if (!lobby.ClickPicture(button, area, 10s)) {
            ADD_FAILURE() << name << ": its button does not show";
            return false;
        }
        const auto window = lobby.WaitWindow(CLobbySession::SizedLike(background), 20s);
        if (!window) {
            ADD_FAILURE() << name << ": the window does not show";
            return false;
        }
        lobby.WaitStill(window->rect, 600ms, 10s);
        Shot(lobby, name, window->rect);
        return Close(lobby, name, *window, closeButton);
    }
    bool Close(CLobbySession& lobby, const std::string& name, const TopWindow& window,
               const QImage& closeButton = {}) {
        const auto closes = UserTest::FindPicture(
            lobby.Screen().Grab(),
            closeButton.isNull() ? lobby.Skin("common/btn_cls.png", 4, 0) : closeButton,
            window.rect);
        if (closes.empty()) {
            ADD_FAILURE() << name << ": no close button";
            return false;
        }
        lobby.Screen().Click(closes.back().center());
        if (!lobby.WaitWindowGone(CLobbySession::SizedLike(window.rect.size()), 10s)) {
            ADD_FAILURE() << name << ": it stays after its close button";
            return false;
        }
        return true;
    }
    // Clicks the main window's button drawn from picture and takes the main window once its
    // centre page has settled.
    void Page(CLobbySession& lobby, const std::string& name, const std::string& button,
              const TopWindow& main) {
        ASSERT_TRUE(lobby.ClickPicture(lobby.Skin(button, 4, 0), main.rect, 10s)) << name;
        lobby.Screen().MoveTo({lobby.Screen().Size().width() - 1, 0});
        lobby.WaitStill(main.rect.adjusted(200, 150, -200, -40), 800ms, 10s);
        Shot(lobby, name, main.rect);
    }

    std::string m_folder;
    int m_count = 0;
};

TEST_F(UserScreens, DISABLED_EveryWindowOfBothPrograms) {
    CLobbySession lobby;
    ASSERT_TRUE(lobby.Start()) << lobby.Error();
    UserTest::CXScreen& screen = lobby.Screen();
    const Peer::Account& player = lobby.World().accounts.at(0);

    // The login window, the sign-up window and a refused login.
    const auto login = lobby.WaitLoginWindow();
    ASSERT_TRUE(login);
    Shot(lobby, "login", login->rect);
    OpenShotClose(lobby, "register", lobby.Skin("login/btn_regist.png", 4, 0), login->rect,
                  lobby.Skin("register/bkg.png"));
    ASSERT_TRUE(lobby.TypeLogin(*login, player.account, "wrong1"));
    ASSERT_TRUE(ShotBox(lobby, "login-refused", "msgbox/btn_ok.png", 30s));

    // The main screen with the day's gift bag, and the gift's notice.
    ASSERT_TRUE(lobby.TypeLogin(*login, player.account, player.password));
    const auto main = lobby.WaitWindow(lobby.SizedLike("lobby/bkg.png"), 60s);
    ASSERT_TRUE(main);
    const auto gift = lobby.WaitWindow(lobby.SizedLike("giftbag/pngbkg.png"), 30s);
    ASSERT_TRUE(gift);
    lobby.WaitStill(gift->rect);
    Shot(lobby, "main-gift-bag", main->rect);
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("giftbag/btn_get.png", 4, 0), gift->rect, 10s));
    ASSERT_TRUE(ShotBox(lobby, "notice", "msgbox/btn_ok.png"));
    screen.MoveTo({screen.Size().width() - 1, 0});
    lobby.WaitStill(main->rect.adjusted(200, 150, -200, -40));
    Shot(lobby, "main", main->rect);

    // The windows of the main window's buttons.
    const struct {
        const char* name;
        const char* button;
        std::string background;
        std::string close;  // "": the common close button
    } windows[] = {
        {"bag", "lobby/btn_bag.png", lobby.Home("resource/bag/bkg.png"), ""},
        {"shop", "lobby/btn_store.png", lobby.Home("resource/shop/bkg.png"), ""},
        {"allowance", "lobby/btn_getlow.png", lobby.Home("resource/getlow/bkg.png"), ""},
        {"prepaid-card", "lobby/btn_quickrecharge.png", lobby.Home("resource/recharge/bkg.png"),
         ""},
        {"lucky-wheel", "lobby/btn_activity.png", lobby.Home("bigwheel/bkg.png"),
         lobby.Home("bigwheel/btn_cls.png")},
        {"skin-chooser", "lobby/btn_switchres.png", lobby.Home("resource/switch/bkg.png"), ""},
    };
    for (const auto& w : windows) {
        OpenShotClose(lobby, w.name, lobby.Skin(w.button, 4, 0), main->rect,
                      UserTest::SkinFrame(w.background),
                      w.close.empty() ? QImage() : UserTest::SkinFrame(w.close, 4));
    }
    // The task button carries a count's badge under its label: the band of the label shows.
    const QImage task = lobby.Skin("lobby/btn_task.png", 4, 0);
    OpenShotClose(lobby, "tasks", task.copy(4, 3, task.width() - 8, 20), main->rect,
                  lobby.Skin("task/bkg.png"));
    // The purchase dialog over the shop.
    if (lobby.ClickPicture(lobby.Skin("lobby/btn_store.png", 4, 0), main->rect, 10s)) {
        const auto shop = lobby.WaitWindow(lobby.SizedLike("shop/bkg.png"), 15s);
        ASSERT_TRUE(shop);
        ASSERT_TRUE(lobby.WaitStill(shop->rect));
        const auto buys =
            UserTest::FindPicture(screen.Grab(), lobby.Skin("shop/btn_buy.png", 4, 0), shop->rect);
        ASSERT_GE(buys.size(), 2u);
        screen.Click(buys[1].center());
        const auto buy = lobby.WaitWindow(lobby.SizedLike("shop/buybkg.png"), 15s);
        ASSERT_TRUE(buy);
        lobby.WaitStill(buy->rect);
        Shot(lobby, "purchase", buy->rect);
        Close(lobby, "purchase", *buy);
        Close(lobby, "shop", *shop);
    }
    // The lock question.
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("lobby/btn_lock.png", 4, 0), main->rect, 10s));
    ASSERT_TRUE(ShotBox(lobby, "lock-question", "msgbox/btn_cancel.png"));

    // The centre pages.
    const struct {
        const char* name;
        const char* button;
    } pages[] = {
        {"player-data", "lobby/btn_playerdata.png"}, {"bank", "lobby/btn_bank.png"},
        {"recharge", "lobby/btn_recharge.png"},      {"settings", "lobby/btn_set.png"},
        {"matches", "lobby/btn_match.png"},
    };
    for (const auto& p : pages) Page(lobby, p.name, p.button, *main);
    // The mail button carries a badge too, in its lower right corner.
    const QImage mail = lobby.Skin("lobby/btn_mail.png", 4, 0);
    ASSERT_TRUE(lobby.ClickPicture(mail.copy(4, 2, mail.width() - 8, 16), main->rect, 10s));
    screen.MoveTo({screen.Size().width() - 1, 0});
    lobby.WaitStill(main->rect.adjusted(200, 150, -200, -40), 800ms, 10s);
    Shot(lobby, "mail", main->rect);

    // The rooms: the list, the update of the outdated game with the updater's panel, the table
    // view, the room settings, the table password, a game at a table.
    Page(lobby, "game-classes", "lobby/btn_lobby.png", *main);
    const Peer::Room& room = *lobby.World().FindRoom(1001);
    ASSERT_TRUE(lobby.ClickPicture(UserTest::Inner(lobby.Skin("gamepics/class1.png"), 12),
                                   main->rect, 10s));
    screen.MoveTo({screen.Size().width() - 1, screen.Size().height() - 1});
    const QImage face = lobby.Skin("room/type.png", 3, room.roomType);
    const auto roomBox = lobby.WaitPicture(face.copy(6, 4, face.width() - 12, 20), main->rect);
    ASSERT_TRUE(roomBox);
    lobby.WaitStill(main->rect.adjusted(200, 150, -200, -40));
    Shot(lobby, "room-list", main->rect);
    screen.Click(roomBox->center());
    const auto panel = lobby.WaitUpdaterWindow();
    ASSERT_TRUE(panel) << "the updater's panel does not show";
    // Half way through the files.
    CLobbySession::WaitUntil(
        [&] {
            size_t files = 0;
            for (const Peer::JournalEntry& e : lobby.Journal()) {
                files += e.name == "GET" && e.Field("path").rfind("/Update/testgame/", 0) == 0;
            }
            return files > 20;
        },
        20s);
    Shot(lobby, "updater-panel", panel->rect);
    Shot(lobby, "updater-over-the-lobby", main->rect.united(panel->rect));
    ASSERT_TRUE(ShotBox(lobby, "update-done", "msgbox/btn_ok.png", 60s));
    screen.Click(roomBox->center());
    ASSERT_TRUE(lobby.WaitPicture(lobby.Skin("room/lock.png"), main->rect, 20s));
    screen.MoveTo({screen.Size().width() - 1, 0});
    lobby.WaitStill(main->rect.adjusted(200, 150, -200, -40));
    Shot(lobby, "table-view", main->rect);
    OpenShotClose(lobby, "room-settings", lobby.Skin("room/btn_set.png", 4, 0), main->rect,
                  lobby.Skin("room/setdlg.png"));
    const auto lock = lobby.WaitPicture(lobby.Skin("room/lock.png"), main->rect, 10s);
    ASSERT_TRUE(lock);
    // The locked table's free chairs lie beside its lock.
    const auto chairs = UserTest::FindPicture(screen.Grab(), lobby.Skin("room/chair.png"),
                                              lock->adjusted(-80, -80, 80, 80));
    ASSERT_FALSE(chairs.empty());
    screen.Click(chairs.front().center());
    const auto prompt = lobby.WaitWindow(lobby.SizedLike("psd/bkg.png"), 15s);
    ASSERT_TRUE(prompt);
    lobby.WaitStill(prompt->rect);
    Shot(lobby, "table-password", prompt->rect);
    ASSERT_TRUE(lobby.ClickAndType(*prompt, prompt->rect.center(), room.locked.at(0).password));
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("psd/btn_ok.png", 4, 0), prompt->rect, 5s));
    const QImage gameBackground = UserTest::SkinFrame(lobby.Home("games/testgame/dlg/bkg.png"));
    auto lockedGame = lobby.WaitWindow(CLobbySession::SizedLike(gameBackground), 20s);
    ASSERT_TRUE(lockedGame);
    // Standing up: the locked table's waiting player is not ready, its game would not start.
    const auto closeButton = lobby.GameCloseButton(*lockedGame);
    ASSERT_TRUE(closeButton);
    screen.Click(closeButton->center());
    ASSERT_TRUE(lobby.WaitWindowGone(CLobbySession::SizedLike(gameBackground), 15s));
    // The first table, where two ready players sit, lies left of the locked one: its free chair
    // is the topmost chair on that side.
    ASSERT_TRUE(lobby.WaitPicture(lobby.Skin("room/lock.png"), main->rect, 15s));
    const auto free = UserTest::FindPicture(
        screen.Grab(), lobby.Skin("room/chair.png"),
        QRect(main->rect.left(), lock->top() - 80, lock->left() - 60 - main->rect.left(), 200));
    ASSERT_FALSE(free.empty()) << "the first table shows no free chair";
    screen.Click(std::min_element(free.begin(), free.end(), [](const QRect& a, const QRect& b) {
                     return a.top() < b.top();
                 })->center());
    const auto game = lobby.WaitWindow(CLobbySession::SizedLike(gameBackground), 20s);
    ASSERT_TRUE(game);
    ASSERT_TRUE(lobby.WaitStill(game->rect));
    const auto ready = lobby.GameButton(*game, room.roomId);
    ASSERT_TRUE(ready);
    const size_t beforeReady = lobby.JournalSize();
    screen.Click(*ready);
    ASSERT_GE(lobby.WaitJournal(Message("game", 13090), beforeReady), 0)
        << "准备 did not reach the platform";
    // The table is full of ready players: the game starts with the world's start command.
    ASSERT_TRUE(CLobbySession::WaitUntil(
        [&] {
            const std::string calls = testdir::ReadFile(lobby.Work() + "/testgame.txt");
            return calls.find(std::to_string(room.roomId) + " OnGameMsg ") != std::string::npos &&
                   calls.find(lobby.World().startCommands.at(0)) != std::string::npos;
        },
        20s))
        << "the game did not start";
    screen.MoveTo({0, screen.Size().height() - 1});
    lobby.WaitStill(game->rect);
    // The game window with the satellites beside it.
    std::vector<QRect> satellites = {game->rect};
    for (const TopWindow& w : lobby.LobbyWindows()) {
        if (w.rect.intersects(game->rect.adjusted(-40, -40, 40, 40)) && w.rect != main->rect &&
            w.rect != game->rect) {
            satellites.push_back(w.rect);
        }
    }
    Shot(lobby, "game-at-a-table", satellites);
    satellites.push_back(main->rect);
    Shot(lobby, "game-over-the-lobby", satellites);

    // Leaving and quitting.
    const auto gameClose = lobby.GameCloseButton(*game);
    ASSERT_TRUE(gameClose);
    screen.Click(gameClose->center());
    // Playing: the window asks before it leaves.
    EXPECT_TRUE(ShotBox(lobby, "leave-question", "msgbox/btn_ok.png", 10s));
    lobby.WaitWindowGone(CLobbySession::SizedLike(game->rect.size()), 15s);
    const auto closes =
        UserTest::FindPicture(screen.Grab(), lobby.Skin("common/btn_cls.png", 4, 0),
                              QRect(main->rect.topRight() - QPoint(80, 0), QSize(81, 40)));
    ASSERT_FALSE(closes.empty());
    screen.Click(closes.back().center());
    ASSERT_TRUE(ShotBox(lobby, "quit-question", "msgbox/btn_quitlobby.png"));
    EXPECT_TRUE(lobby.Lobby().Wait(60s));
    lobby.Stop();

    // The lobby out of date: its upgrade prompt comes first.
    CLobbySession outdated;
    ASSERT_TRUE(outdated.Start({"testgame", "Lobby"})) << outdated.Error();
    const auto prompt2 = outdated.WaitWindow(outdated.SizedLike("update/bkg.png"), 90s);
    ASSERT_TRUE(prompt2);
    outdated.WaitStill(prompt2->rect);
    Shot(outdated, "lobby-upgrade-prompt", prompt2->rect);
    // Its button runs the updater's copy for the lobby's upgrade. The host holds no lobby
    // package: the updater's panel shows until its download fails, which may be too soon to
    // see, then the lobby's box says so over the prompt.
    ASSERT_TRUE(
        outdated.ClickPicture(outdated.Skin("update/btn_update.png", 4, 0), prompt2->rect, 10s));
    std::optional<TopWindow> upgrading;
    ASSERT_TRUE(CLobbySession::WaitUntil(
        [&] {
            const auto shown = outdated.UpdaterWindows();
            if (!shown.empty()) upgrading = shown.back();
            return upgrading.has_value() ||
                   outdated.WaitWindow(outdated.SizedLike("msgbox/msgbox.png"), 0ms).has_value();
        },
        60s))
        << "neither the updater nor the lobby's box shows for the lobby's upgrade";
    if (upgrading) {
        outdated.WaitStill(upgrading->rect, 600ms, 10s);
        const auto shown = outdated.UpdaterWindows();
        if (std::any_of(shown.begin(), shown.end(),
                        [&](const TopWindow& w) { return w.id == upgrading->id; })) {
            Shot(outdated, "updater-lobby-upgrade", upgrading->rect);
        }
    }
    EXPECT_TRUE(ShotBox(outdated, "lobby-upgrade-failed", "msgbox/btn_ok.png", 60s));
}

}  // namespace
