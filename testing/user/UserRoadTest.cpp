// The user-level run: the real Lobby, LocalPlatform and Refreshkit as processes on a virtual X
// display, used only through X input at the places the screen shows, in one lobby start. Each
// step checks its outcome in the platform's journal, the lobby's files and the screen; a failed
// step leaves what the screen showed in <build>/test-grabs/UserRoad.<step>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "testing/TempDir.h"
#include "testing/user/LobbySession.h"
#include "testing/user/RoomSteps.h"
#include "updater/Core/IniFile.h"

namespace {

using namespace std::chrono_literals;
using UserTest::CLobbySession;
using UserTest::Closed;
using UserTest::Fetched;
using UserTest::Message;
using UserTest::TopWindow;

class UserRoad : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(lobby.Start()) << lobby.Error(); }
    void TearDown() override {
        if (HasFailure()) {
            const char* build = std::getenv("LOBBY_BINARY_DIR");
            const std::string prefix =
                std::string(build != nullptr ? build : ".") + "/test-grabs/UserRoad." + step;
            lobby.SaveScreen(prefix + ".png");
            lobby.SaveLogs(prefix);
        }
        lobby.Stop();
    }
    // Names the step a failure is told under.
    void Step(const char* name) { step = name; }

    // At the table view: the card of a bot at the first table opens where the pointer rests on
    // his head; the pointer lands on the card's picture and leaves it for the bare screen; the
    // card goes, and the chair that lay under it takes the click. Ends at the table view again.
    void TheCardGoesWithThePointer(const TopWindow& main);
    // At the table view: 设置, 金币限制 checked with 1000, 确定; the game server hears the limit,
    // and the settings opened again show the limit on. Ends at the table view with the settings
    // closed.
    void TheGoldLimitReachesTheGameServer(const TopWindow& main);

    CLobbySession lobby;
    std::string step = "start";
};

void UserRoad::TheCardGoesWithThePointer(const TopWindow& main) {
    UserTest::CXScreen& screen = lobby.Screen();
    const QPoint bare(screen.Size().width() - 1, screen.Size().height() - 1);
    ASSERT_FALSE(main.rect.contains(bare));
    screen.MoveTo(bare);
    ASSERT_TRUE(lobby.WaitPicture(lobby.Skin("room/lock.png"), main.rect, 10s));
    const QImage field = screen.Grab();
    const QImage chair = lobby.Skin("room/chair.png");
    const auto freeChairs = UserTest::FindPicture(field, chair, main.rect);
    const auto locks = UserTest::FindPicture(field, lobby.Skin("room/lock.png"), main.rect);
    ASSERT_FALSE(locks.empty());
    // A chair the card covers, and not of the locked table (which would ask for its password):
    // a table's chairs stand some 70 px from the lock on its middle, the next table's some 115.
    auto chairUnder = [&](const QRect& card) -> std::optional<QRect> {
        for (const QRect& c : freeChairs) {
            const bool nearLock = std::any_of(locks.begin(), locks.end(), [&](const QRect& l) {
                const QPoint d = l.center() - c.center();
                return d.x() * d.x() + d.y() * d.y() < 90 * 90;
            });
            if (card.contains(c) && !nearLock) return c;
        }
        return std::nullopt;
    };
    // The card of the tip: the player's picture, nine lines (room/PlayerCard.h), 225 x 138.
    const auto isCard = CLobbySession::SizedLike(QSize(225, 138));
    const Peer::Room& room = *lobby.World().FindRoom(1001);
    std::optional<TopWindow> card;
    std::optional<QRect> under;
    for (const Peer::Bot& bot : room.bots) {
        if (bot.table != 0) continue;
        const QImage head =
            UserTest::SkinFrame(lobby.Home("head/" + std::to_string(bot.head % 4) + "a.png"));
        const auto shown = UserTest::FindPicture(field, UserTest::Inner(head, 3), main.rect);
        if (shown.empty()) continue;
        screen.MoveTo(shown[0].center());
        card = lobby.WaitWindow(isCard, 10s);
        ASSERT_TRUE(card) << "no card opens over " << bot.nickname;
        under = chairUnder(card->rect);
        if (under) break;
        // Off the field, and back to the next bot.
        screen.MoveTo(bare);
        screen.MoveTo(card->rect.center());
        screen.MoveTo(bare);
        ASSERT_TRUE(lobby.WaitWindowGone(isCard, 10s));
    }
    ASSERT_TRUE(card && under) << "no card covers a free chair";
    // Straight onto the card's picture, then out to the bare screen.
    screen.MoveTo(card->rect.topLeft() + QPoint(30, 30));
    screen.MoveTo(bare);
    EXPECT_TRUE(lobby.WaitWindowGone(isCard, 10s))
        << "the card stays over the tables after the pointer left it";
    EXPECT_TRUE(lobby.WaitPicture(chair, under->adjusted(-2, -2, 2, 2), 5s))
        << "the chair under the card does not show again";
    const size_t before = lobby.JournalSize();
    screen.Click(under->center());
    ASSERT_GE(lobby.WaitJournal(Message("game", 13080), before, 15s), 0)
        << "the click on the chair that lay under the card sat nobody; the windows there are "
        << lobby.WindowsAt(under->center());
    const auto gameWindow = lobby.WaitWindow(
        CLobbySession::SizedLike(UserTest::SkinFrame(lobby.Home("games/testgame/dlg/bkg.png"))),
        20s);
    ASSERT_TRUE(gameWindow) << "the game window does not show at the chair";
    const auto closeButton = lobby.GameCloseButton(*gameWindow);
    ASSERT_TRUE(closeButton) << "the game window shows no close button at its place";
    screen.Click(closeButton->center());
    ASSERT_TRUE(lobby.WaitWindowGone(CLobbySession::SizedLike(gameWindow->rect.size()), 15s));
    ASSERT_TRUE(lobby.WaitPicture(lobby.Skin("room/lock.png"), main.rect, 15s));
}

void UserRoad::TheGoldLimitReachesTheGameServer(const TopWindow& main) {
    UserTest::CXScreen& screen = lobby.Screen();
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("room/btn_set.png", 4, 0), main.rect, 10s))
        << "the table view shows no 设置 button";
    const auto isSettings = lobby.SizedLike("room/setdlg.png");
    auto settings = lobby.WaitWindow(isSettings, 15s);
    ASSERT_TRUE(settings) << "the room settings do not show";
    ASSERT_TRUE(lobby.WaitStill(settings->rect));
    // The check strip: a row of unchecked frames (normal, hover, pressed, disabled) above a row of
    // checked ones.
    const QImage strip(QString::fromStdString(lobby.Home("resource/common/check.png")));
    ASSERT_FALSE(strip.isNull());
    const int w = strip.width() / 4;
    const int h = strip.height() / 2;
    auto frame = [&](int row, int column) { return strip.copy(column * w, row * h, w, h); };
    // The limits' checks stand in the right column, net, gold and score from the top.
    std::vector<QRect> right;
    for (const QRect& c : UserTest::FindPicture(screen.Grab(), frame(0, 0), settings->rect)) {
        if (c.left() > settings->rect.left() + settings->rect.width() / 3) right.push_back(c);
    }
    std::sort(right.begin(), right.end(),
              [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    ASSERT_GE(right.size(), 3u) << "the limits' checks do not show";
    const QRect goldCheck = right[1];
    screen.Click(goldCheck.center());
    auto checkedAt = [&](const QRect& at) {
        const QImage shot = screen.Grab();
        const QRect near = at.adjusted(-2, -2, 2, 2);
        return !UserTest::FindPicture(shot, frame(1, 0), near).empty() ||
               !UserTest::FindPicture(shot, frame(1, 1), near).empty();
    };
    ASSERT_TRUE(CLobbySession::WaitUntil([&] { return checkedAt(goldCheck); }, 5s))
        << "the gold limit's check does not show checked";
    // Its edit: on the check's line, the box of the edit colour furthest right (the label before
    // it stands on the same colour).
    std::optional<QRect> goldEdit;
    for (const QRect& box : UserTest::FindBoxes(
             screen.Grab(), lobby.SkinColour("room/config.ini", "roomset", "editbkgcolor"),
             settings->rect, {50, 10}, {120, 24})) {
        if (std::abs(box.center().y() - goldCheck.center().y()) > goldCheck.height()) continue;
        if (!goldEdit || box.left() > goldEdit->left()) goldEdit = box;
    }
    ASSERT_TRUE(goldEdit) << "the gold limit's edit does not show";
    ASSERT_TRUE(lobby.ClickAndType(*settings, goldEdit->center(), ""))
        << "the room settings do not take the keyboard";
    screen.Key("End");
    screen.Key("BackSpace");  // the "0" the check put there
    screen.Type("1000");
    const size_t before = lobby.JournalSize();
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("room/btn_ok.png", 4, 0), settings->rect, 5s));
    const long sent = lobby.WaitJournal(Message("game", 13100, "value3", "1000"), before, 15s);
    ASSERT_GE(sent, 0) << "the gold limit did not reach the game server";
    EXPECT_EQ(std::stoi(lobby.Journal().at(static_cast<size_t>(sent)).Field("value1")) & 0x10,
              0x10);
    ASSERT_TRUE(lobby.WaitWindowGone(isSettings, 10s));
    // Opened again, the settings show the limit on.
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("room/btn_set.png", 4, 0), main.rect, 10s));
    settings = lobby.WaitWindow(isSettings, 15s);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(CLobbySession::WaitUntil([&] { return checkedAt(goldCheck); }, 5s))
        << "the settings opened again do not show the gold limit on";
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("room/btn_cancel.png", 4, 0), settings->rect, 5s));
    ASSERT_TRUE(lobby.WaitWindowGone(isSettings, 10s));
}

TEST_F(UserRoad, APlayerUsesTheLobbyWithMouseAndKeyboard) {
    const Peer::Account& player = lobby.World().accounts.at(0);
    UserTest::CXScreen& screen = lobby.Screen();

    Step("log in");
    const auto login = lobby.WaitLoginWindow();
    ASSERT_TRUE(login) << "no login window on the screen";
    ASSERT_TRUE(lobby.TypeLogin(*login, player.account, player.password))
        << "the login window's edits or its login button do not show, or it takes no keys";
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
    const auto ok = lobby.BoxButton("msgbox/btn_ok.png", 15s);
    ASSERT_TRUE(ok) << "no notice with its OK button on the screen";
    screen.Click(ok->center());
    EXPECT_TRUE(lobby.WaitWindowGone(lobby.SizedLike("msgbox/msgbox.png"), 10s))
        << "the notice stays after its OK button was pressed";

    Step("buy a big horn in the shop");
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("lobby/btn_store.png", 4, 0), main->rect, 10s));
    const auto shop = lobby.WaitWindow(lobby.SizedLike("shop/bkg.png"), 20s);
    ASSERT_TRUE(shop) << "the shop does not show";
    ASSERT_TRUE(lobby.WaitStill(shop->rect));
    // The goods stand in the catalogue's order, three to a row: the big horn is the second.
    const Peer::Goods& horn = lobby.World().goods.at(1);
    const auto buyButtons =
        UserTest::FindPicture(screen.Grab(), lobby.Skin("shop/btn_buy.png", 4, 0), shop->rect);
    ASSERT_GE(buyButtons.size(), 2u) << "the goods' buy buttons do not show";
    screen.Click(buyButtons[1].center());
    const auto buy = lobby.WaitWindow(lobby.SizedLike("shop/buybkg.png"), 15s);
    ASSERT_TRUE(buy) << "the purchase dialog does not show";
    ASSERT_TRUE(lobby.OnScreen(*buy)) << "the purchase dialog lies off the screen";
    ASSERT_TRUE(lobby.WaitStill(buy->rect));
    // The safe password's box is the wide one of the colour the skin names for it.
    const auto boxes = UserTest::FindBoxes(
        screen.Grab(), lobby.SkinColour("shop/config.ini", "buy", "editpsdbkgcolor"), buy->rect,
        {80, 10}, {240, 30});
    ASSERT_EQ(boxes.size(), 1u) << "the safe password's box does not show";
    ASSERT_TRUE(lobby.ClickAndType(*buy, boxes[0].center(), player.safePassword))
        << "the purchase dialog does not take the keyboard";
    const size_t beforeBuy = lobby.JournalSize();
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("shop/btn_ok.png", 4, 0), buy->rect, 5s));
    const long bought = lobby.WaitJournal(Message("lobby", 110), beforeBuy);
    ASSERT_GE(bought, 0) << "the purchase did not reach the platform";
    const Peer::JournalEntry purchase = lobby.Journal().at(static_cast<size_t>(bought));
    EXPECT_EQ(purchase.Field("goodsid"), std::to_string(horn.id));
    EXPECT_EQ(purchase.Field("count"), "1");
    EXPECT_EQ(purchase.Field("digest"), "ok");
    const auto bought_ok = lobby.BoxButton("msgbox/btn_ok.png", 15s);
    ASSERT_TRUE(bought_ok) << "the purchase's answer does not show";
    screen.Click(bought_ok->center());
    ASSERT_TRUE(lobby.WaitWindowGone(lobby.SizedLike("msgbox/msgbox.png"), 10s));
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("common/btn_cls.png", 4, 0), shop->rect, 5s));
    ASSERT_TRUE(lobby.WaitWindowGone(lobby.SizedLike("shop/bkg.png"), 10s));

    Step("enter the room of the outdated game: the updater brings it");
    const Peer::Room& room = *lobby.World().FindRoom(1001);
    // The class boxes touch one another: their middles show whole.
    ASSERT_TRUE(
        lobby.ClickPicture(UserTest::Inner(lobby.Skin("gamepics/class1.png"), 12), main->rect, 10s))
        << "the class box of the test game does not show";
    // A room box shows the face of its room type, its texts written over it below its top band;
    // the pointer must not rest on it, or the box is lit over.
    const QImage wholeFace = lobby.Skin("room/type.png", 3, room.roomType);
    const QImage tableRoomFace = wholeFace.copy(6, 4, wholeFace.width() - 12, 20);
    screen.MoveTo({screen.Size().width() - 1, screen.Size().height() - 1});
    const auto roomBox = lobby.WaitPicture(tableRoomFace, main->rect, 10s);
    ASSERT_TRUE(roomBox) << "the table room's box does not show";
    screen.Click(roomBox->center());
    const size_t beforeUpdate = lobby.JournalSize();
    const auto panel = lobby.WaitUpdaterWindow(30s);
    ASSERT_TRUE(panel) << "the updater's panel does not show";
    // Its download list moves while the files come. Under load the panel may be mapped many
    // seconds before it draws itself.
    const QImage early = screen.Grab();
    EXPECT_TRUE(CLobbySession::WaitUntil(
        [&] { return UserTest::ChangedPixels(early, screen.Grab(), panel->rect) > 0; }, 60s))
        << "the updater's panel shows no progress";
    const auto updated = lobby.BoxButton("msgbox/btn_ok.png", 60s);
    ASSERT_TRUE(updated) << "the lobby does not tell the update's end";
    screen.Click(updated->center());
    ASSERT_TRUE(lobby.WaitWindowGone(lobby.SizedLike("msgbox/msgbox.png"), 10s));
    // Every file of the module came, whole, and the lobby recorded the catalogue's version.
    size_t files = 0;
    for (const Peer::JournalEntry& e : lobby.Journal()) {
        if (e.name == "GET" && e.Field("path").rfind("/Update/testgame/", 0) == 0) {
            EXPECT_EQ(e.Field("status"), "200") << e.Field("path");
            ++files;
        }
    }
    EXPECT_GT(files, 1u);
    EXPECT_EQ(testdir::ReadFile(lobby.Home("games/testgame/testgame.so")),
              testdir::ReadFile(std::string(USER_BINARY_DIR) + "/games/testgame/testgame.so"));
    CIniFile versions(lobby.Home("config/versions.dat"));
    ASSERT_TRUE(versions.Load());
    EXPECT_EQ(versions.GetValue("VERSIONS", "testgame"), lobby.World().modules.at(1).version);
    // The room opens now, from the same box (lit, since the pointer last rested on it).
    screen.Click(roomBox->center());
    ASSERT_GE(lobby.WaitJournal(Message("game", 13010, "roomid", std::to_string(room.roomId)),
                                beforeUpdate),
              0)
        << "the room is not entered after the update";
    ASSERT_TRUE(lobby.WaitPicture(lobby.Skin("room/chair.png"), main->rect, 20s))
        << "the table field shows no free chair";

    Step("say something in the room");
    // The room's chat line lies under the room page, a window of the lobby as high as a line,
    // its send button at its right end.
    const auto chatLine = lobby.WaitWindow(
        [&](const TopWindow& w) {
            return w.rect.height() == 25 && w.rect.width() > 200 && main->rect.contains(w.rect);
        },
        15s);
    ASSERT_TRUE(chatLine) << "the room has no chat line";
    ASSERT_TRUE(lobby.WaitPicture(lobby.Skin("input/btn_send.png", 4, 0), chatLine->rect, 10s))
        << "the chat line shows no send button";
    const size_t beforeChat = lobby.JournalSize();
    ASSERT_TRUE(lobby.ClickAndType(*chatLine, chatLine->rect.center(), "hello room"))
        << "the chat line does not take the keyboard";
    screen.Key("Return");
    const long said = lobby.WaitJournal(Message("game", 60, "text", "hello room"), beforeChat);
    ASSERT_GE(said, 0) << "the line did not reach the room's game server";
    EXPECT_EQ(lobby.Journal().at(static_cast<size_t>(said)).Field("roomid"),
              std::to_string(room.roomId));
    ASSERT_NO_FATAL_FAILURE(UserTest::SeeTheLineInTheRoomsChatView(lobby, *main));

    Step("the player card goes with the pointer");
    ASSERT_NO_FATAL_FAILURE(TheCardGoesWithThePointer(*main));
    Step("set the room's gold limit");
    ASSERT_NO_FATAL_FAILURE(TheGoldLimitReachesTheGameServer(*main));

    Step("enter the locked table with its password");
    ASSERT_TRUE(lobby.WaitPicture(lobby.Skin("room/lock.png"), main->rect, 10s));
    const QImage shownField = screen.Grab();
    // The tables in the order the field lays them out (rows from the top, left to right), found
    // by the top band of each frame of the game's table picture (a lock sits in the middle of a
    // locked one); each free chair belongs to the table nearest to it.
    const std::string tablePicture = lobby.Home("games/testgame/room/table.png");
    std::vector<QRect> tables;
    for (int frame = 0; frame < 3; ++frame) {
        const QImage whole = UserTest::SkinFrame(tablePicture, 3, frame);
        for (QRect band :
             UserTest::FindPicture(shownField, whole.copy(0, 0, whole.width(), 8), main->rect)) {
            band.setHeight(whole.height());
            const bool known = std::any_of(tables.begin(), tables.end(),
                                           [&](const QRect& t) { return t.intersects(band); });
            if (!known) tables.push_back(band);
        }
    }
    std::sort(tables.begin(), tables.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    ASSERT_GE(tables.size(), 2u) << "the table field shows no tables";
    const auto locks = UserTest::FindPicture(shownField, lobby.Skin("room/lock.png"), main->rect);
    ASSERT_EQ(locks.size(), 1u) << "the locked table does not show its lock";
    const auto lockedTable = std::find_if(tables.begin(), tables.end(), [&](const QRect& t) {
        return t.contains(locks[0].center());
    });
    ASSERT_NE(lockedTable, tables.end());
    EXPECT_EQ(lockedTable - tables.begin(), room.locked.at(0).table);
    const auto freeChairs =
        UserTest::FindPicture(shownField, lobby.Skin("room/chair.png"), main->rect);
    auto chairOf = [&](const QRect& table) -> std::optional<QPoint> {
        for (const QRect& chair : freeChairs) {
            const auto nearest =
                std::min_element(tables.begin(), tables.end(), [&](const QRect& a, const QRect& b) {
                    return (a.center() - chair.center()).manhattanLength() <
                           (b.center() - chair.center()).manhattanLength();
                });
            if (*nearest == table) return chair.center();
        }
        return std::nullopt;
    };
    const auto lockedChair = chairOf(*lockedTable);
    ASSERT_TRUE(lockedChair) << "the locked table shows no free chair";
    const auto firstTableChair = chairOf(tables[0]);
    ASSERT_TRUE(firstTableChair) << "the first table shows no free chair";
    const size_t beforeLocked = lobby.JournalSize();
    screen.Click(*lockedChair);
    const auto prompt = lobby.WaitWindow(lobby.SizedLike("psd/bkg.png"), 15s);
    ASSERT_TRUE(prompt) << "the table password prompt does not show";
    ASSERT_TRUE(lobby.OnScreen(*prompt)) << "the table password prompt lies off the screen";
    const std::string& tablePassword = room.locked.at(0).password;
    ASSERT_TRUE(lobby.ClickAndType(*prompt, prompt->rect.center(), tablePassword))
        << "the password prompt does not take the keyboard";
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("psd/btn_ok.png", 4, 0), prompt->rect, 5s));
    const long seated = lobby.WaitJournal(Message("game", 13080), beforeLocked);
    ASSERT_GE(seated, 0) << "the seat request did not reach the platform";
    const Peer::JournalEntry seatAsked = lobby.Journal().at(static_cast<size_t>(seated));
    EXPECT_EQ(seatAsked.Field("totable"), std::to_string(room.locked.at(0).table));
    EXPECT_EQ(seatAsked.Field("password"), "ok");
    const auto gameWindow = lobby.WaitWindow(
        CLobbySession::SizedLike(UserTest::SkinFrame(lobby.Home("games/testgame/dlg/bkg.png"))),
        20s);
    ASSERT_TRUE(gameWindow) << "the game window does not show at the locked table";
    ASSERT_TRUE(lobby.OnScreen(*gameWindow)) << "the game window lies off the screen";
    // Standing up again: the game window's close button leaves the table for the table view.
    const auto closeButton = lobby.GameCloseButton(*gameWindow);
    ASSERT_TRUE(closeButton) << "the game window shows no close button at its place";
    const std::string underClick = lobby.WindowsAt(closeButton->center());
    screen.Click(closeButton->center());
    const std::string pointer = screen.PointerPath();
    ASSERT_TRUE(lobby.WaitWindowGone(CLobbySession::SizedLike(gameWindow->rect.size()), 15s))
        << "the game window stays after its close button; the game window is 0x" << std::hex
        << gameWindow->id << std::dec << ", the windows at the button, topmost first, were "
        << underClick << " at the click and are " << lobby.WindowsAt(closeButton->center())
        << " now; after the click the pointer was at " << pointer;

    Step("sit at a table and press 准备");
    const size_t beforeTable = lobby.JournalSize();
    ASSERT_TRUE(lobby.WaitPicture(lobby.Skin("room/lock.png"), main->rect, 15s))
        << "the table field does not show again";
    screen.Click(*firstTableChair);
    const long sat = lobby.WaitJournal(Message("game", 13080, "totable", "0"), beforeTable);
    ASSERT_GE(sat, 0) << "the seat request did not reach the platform";
    const auto table = lobby.WaitWindow(CLobbySession::SizedLike(gameWindow->rect.size()), 20s);
    ASSERT_TRUE(table) << "the game window does not show at the table";
    ASSERT_TRUE(lobby.WaitStill(table->rect));
    const auto ready = lobby.GameButton(*table, room.roomId);
    ASSERT_TRUE(ready) << "the game shows no button at the top of its area";
    const size_t beforeReady = lobby.JournalSize();
    screen.Click(*ready);
    const long readyAt = lobby.WaitJournal(Message("game", 13090), beforeReady);
    ASSERT_GE(readyAt, 0) << "准备 did not reach the platform";
    EXPECT_EQ(lobby.Journal().at(static_cast<size_t>(readyAt)).Field("newstatus"), "3");
    // The table is full of ready players: the game starts and the module gets its command.
    const std::string start = std::to_string(room.roomId) + " OnGameMsg ";
    EXPECT_TRUE(CLobbySession::WaitUntil(
        [&] {
            const std::string calls = testdir::ReadFile(lobby.Work() + "/testgame.txt");
            return calls.find(start) != std::string::npos &&
                   calls.find(lobby.World().startCommands.at(0)) != std::string::npos;
        },
        20s))
        << "the game did not start";

    Step("leave the room by the table view's back button");
    // The game window lies over the table view: it is dragged aside by its title band.
    const QPoint grip = table->rect.topLeft() + QPoint(table->rect.width() / 4, 12);
    screen.Press(grip);
    for (int dy = 40; dy <= 480; dy += 40) screen.MoveTo(grip + QPoint(0, dy));
    screen.Release(grip + QPoint(0, 480));
    const auto moved = lobby.WaitWindow(
        [&](const TopWindow& w) {
            return w.rect.size() == table->rect.size() && w.rect.top() > table->rect.top() + 400;
        },
        10s);
    ASSERT_TRUE(moved) << "the game window does not follow its title band";
    const size_t beforeLeave = lobby.JournalSize();
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("common/btn_back.png", 4, 0), main->rect, 10s))
        << "the table view's back button does not show";
    // Playing: the view asks first.
    const auto leave = lobby.BoxButton("msgbox/btn_ok.png", 15s);
    ASSERT_TRUE(leave) << "the question before leaving a running game does not show";
    EXPECT_EQ(lobby.WaitJournal(Closed("game"), beforeLeave, 1s), -1)
        << "the room was left before the question was answered";
    screen.Click(leave->center());
    EXPECT_GE(lobby.WaitJournal(Closed("game"), beforeLeave), 0)
        << "the room's connection stays open";
    EXPECT_TRUE(lobby.WaitWindowGone(CLobbySession::SizedLike(table->rect.size()), 15s))
        << "the game window stays after leaving the room";

    Step("sign up for a match by a double click");
    ASSERT_NO_FATAL_FAILURE(UserTest::SignUpForAMatchByADoubleClick(lobby, *main));

    Step("close the lobby through its close button and 退出大厅");
    // The main window's close button is the one in its top right corner.
    const auto closes =
        UserTest::FindPicture(screen.Grab(), lobby.Skin("common/btn_cls.png", 4, 0), main->rect);
    const auto close =
        std::min_element(closes.begin(), closes.end(), [&](const QRect& a, const QRect& b) {
            return (a.center() - main->rect.topRight()).manhattanLength() <
                   (b.center() - main->rect.topRight()).manhattanLength();
        });
    ASSERT_NE(close, closes.end()) << "the main window's close button does not show";
    screen.Click(close->center());
    const auto quit = lobby.BoxButton("msgbox/btn_quitlobby.png", 15s);
    ASSERT_TRUE(quit) << "the question with 退出大厅 does not show";
    screen.Click(quit->center());
    const auto status = lobby.Lobby().Wait(60s);
    ASSERT_TRUE(status) << "the lobby still runs after 退出大厅";
    EXPECT_EQ(*status, 0);
    // The settings the lobby keeps are whole: the skin it runs in and the account the login
    // filed first (its password was not to be remembered).
    CIniFile remembered(lobby.Home("set.lock"));
    ASSERT_TRUE(remembered.Load()) << "set.lock cannot be read";
    EXPECT_EQ(remembered.GetValue("user", "username0"), player.account);
    EXPECT_EQ(remembered.GetValue("lobby", "respath"), "resource\\");
}

}  // namespace
