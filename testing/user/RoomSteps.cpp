#include "testing/user/RoomSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace UserTest {

namespace {

using namespace std::chrono_literals;

// The bounding rectangle of the pixels of area drawn exactly in colour; null when none is.
QRect InkOf(const QImage& screen, const QColor& colour, const QRect& area) {
    const QImage shown = screen.convertToFormat(QImage::Format_RGB32);
    const QRect bounds = area.intersected(shown.rect());
    const QRgb wanted = colour.rgb() | 0xFF000000u;
    QRect ink;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            if ((line[x] | 0xFF000000u) == wanted) ink = ink.united(QRect(x, y, 1, 1));
        }
    }
    return ink;
}

// How long the window system takes two presses at one place for a double click: Qt's default,
// on a display that names none.
constexpr auto kDoubleClickTime = 400ms;

// A skin button where it shows in area, drawn plain or lit by the pointer, waiting at most limit.
std::optional<QRect> WaitButton(CLobbySession& lobby, const std::string& picture, const QRect& area,
                                std::chrono::milliseconds limit) {
    const QImage plain = lobby.Skin(picture, 4, 0);
    const QImage lit = lobby.Skin(picture, 4, 1);
    std::optional<QRect> found;
    CLobbySession::WaitUntil(
        [&] {
            const QImage shown = lobby.Screen().Grab();
            for (const QImage* frame : {&plain, &lit}) {
                const auto places = FindPicture(shown, *frame, area, 6, 1);
                if (!places.empty()) found = places.front();
            }
            return found.has_value();
        },
        limit);
    return found;
}

// Presses OK on every message box until none shows.
void DismissBoxes(CLobbySession& lobby) {
    for (int shown = 0; shown < 5; ++shown) {
        const auto ok = lobby.BoxButton("msgbox/btn_ok.png", 2s);
        if (!ok) break;
        lobby.Screen().Click(ok->center());
    }
    ASSERT_TRUE(lobby.WaitWindowGone(lobby.SizedLike("msgbox/msgbox.png"), 10s));
}

}  // namespace

void SeeTheLineInTheRoomsChatView(CLobbySession& lobby, const TopWindow& main) {
    CXScreen& screen = lobby.Screen();
    const QColor pane = lobby.SkinColour("roomright/config.ini", "richedit", "bkgcolor");
    const QColor system = lobby.SkinColour("lobby/config.ini", "channel", "system");
    const QColor player = lobby.SkinColour("lobby/config.ini", "channel", "platform");
    const QColor listed = lobby.SkinColour("roomright/config.ini", "playerlist", "textcolor");
    ASSERT_TRUE(pane.isValid() && system.isValid() && player.isValid() && listed.isValid());
    QRect view;
    QRect welcome;
    ASSERT_TRUE(CLobbySession::WaitUntil(
        [&] {
            const QImage shown = screen.Grab();
            for (const QRect& box : FindBoxes(shown, pane, main.rect, {120, 60}, {600, 600})) {
                welcome = InkOf(shown, system, box);
                if (!welcome.isNull() && InkOf(shown, listed, box).isNull()) {
                    view = box;
                    return true;
                }
            }
            return false;
        },
        10s))
        << "no pane of the room shows its welcome";
    QRect said;
    ASSERT_TRUE(CLobbySession::WaitUntil(
        [&] {
            said = InkOf(screen.Grab(), player, view);
            return !said.isNull();
        },
        15s))
        << "the room's chat view shows no player's line";
    EXPECT_GT(said.top(), welcome.top()) << "the player's line does not follow the welcome";
}

void SignUpForAMatchByADoubleClick(CLobbySession& lobby, const TopWindow& main) {
    CXScreen& screen = lobby.Screen();
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("lobby/btn_match.png", 4, 0), main.rect, 10s))
        << "the main screen shows no 比赛专区";
    // A match item's box shows the face of room type 0; the pointer must not rest on it.
    screen.MoveTo({screen.Size().width() - 1, screen.Size().height() - 1});
    const QImage wholeFace = lobby.Skin("room/type.png", 3, 0);
    const QImage matchFace = wholeFace.copy(6, 4, wholeFace.width() - 12, 20);
    const auto itemBox = lobby.WaitPicture(matchFace, main.rect, 10s);
    ASSERT_TRUE(itemBox) << "no match item's box shows";
    screen.Click(itemBox->center());
    const auto sign = WaitButton(lobby, "room/btn_bigsign.png", main.rect, 20s);
    ASSERT_TRUE(sign) << "the match page shows no 立即报名 for its selected match";
    const QRect place = sign->adjusted(-2, -2, 2, 2);

    size_t before = 0;
    bool doubleClick = false;
    for (int attempt = 0; attempt < 3 && !doubleClick; ++attempt) {
        before = lobby.JournalSize();
        const auto pressed = std::chrono::steady_clock::now();
        screen.Click(sign->center());
        // The sign-up is answered: the button under the pointer turns into 退出比赛, and the
        // second press lands on it.
        ASSERT_TRUE(WaitButton(lobby, "room/btn_bigout.png", place, 15s))
            << "the sign-up's answer does not show";
        screen.Click(sign->center());
        doubleClick = std::chrono::steady_clock::now() - pressed < kDoubleClickTime;
        if (!doubleClick) {
            // Too slow for one double click: two clicks, the second withdrew. Once it is
            // answered and its boxes are gone, again.
            ASSERT_TRUE(WaitButton(lobby, "room/btn_bigsign.png", place, 15s));
            ASSERT_NO_FATAL_FAILURE(DismissBoxes(lobby));
        }
    }
    ASSERT_TRUE(doubleClick) << "three times the two clicks took longer than a double click";

    // Back to the match items and in again: the page asks the platform for the matches afresh,
    // on the link the presses used, so whatever they sent came before. The box the sign-up's
    // answer brought stands aside; 返回 shows.
    ASSERT_TRUE(lobby.ClickPicture(lobby.Skin("common/btn_back.png", 4, 0), main.rect, 10s))
        << "the match page shows no 返回";
    // The item's box is lit now, as the one last entered; the other item's shows plain.
    screen.MoveTo({screen.Size().width() - 1, screen.Size().height() - 1});
    ASSERT_TRUE(lobby.WaitPicture(matchFace, main.rect, 10s))
        << "the match items do not show again";
    screen.Click(itemBox->center());
    const long listed = lobby.WaitJournal(Message("signup", 20), before);  // MSGREQPLAYERINFO
    ASSERT_GE(listed, 0) << "entering the match item again asks the platform nothing";
    const std::vector<Peer::JournalEntry> journal = lobby.Journal();
    std::vector<std::string> asked;
    for (size_t i = before; i < static_cast<size_t>(listed); ++i) {
        if (journal[i].server == "signup" && journal[i].id == 12040) {  // MSGSSREQMATCHIO
            asked.push_back(journal[i].Field("signup"));
        }
    }
    EXPECT_EQ(asked, std::vector<std::string>{"1"})
        << "the double click did not sign up exactly once (\"1\" signs up, \"0\" withdraws)";
    EXPECT_TRUE(WaitButton(lobby, "room/btn_bigout.png", place, 10s))
        << "the match is not shown signed up";
    // Every answer came by now: the one box that tells of the sign-up.
    const auto windows = lobby.LobbyWindows();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(), lobby.SizedLike("msgbox/msgbox.png")),
              1)
        << "not one box tells of the double click";
    ASSERT_NO_FATAL_FAILURE(DismissBoxes(lobby));
}

}  // namespace UserTest
