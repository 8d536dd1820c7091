// The game window's chat and player rules that need no window: the line a chat kind shows, the
// bubble a seat gets, the flood gate, the phrase sound number, the player rows, the kick
// check and the props menu. User-interface thread only.
#pragma once

#include <QPoint>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/GameBodies.h"
#include "skin/TipItem.h"
#include "util/Rect.h"

// Chat lines longer than this (GBK bytes) are refused.
constexpr size_t kMaxChatBytes = 60;
extern const char kChatTooLongText[];
// The flood gate's line, with the seconds left.
extern const char kChatWaitFormat[];
constexpr int kChatWaitChannel = 7;

// The line of a chat kind in the chat pane; nullopt for kinds that show none (12 and unknown).
std::optional<std::string> ChatLineText(int kind, const std::string& name, const std::string& text);
// Kinds whose line is followed by a bubble over the sender's seat.
inline bool ChatKindHasBubble(int kind) { return kind == 6 || kind == 8; }
// True when the UTF-8 text is longer than kMaxChatBytes in GBK.
bool ChatTooLong(const std::string& utf8);

// The bubble position of a sender: the first i from 0 to playernum - 1 with
// (mySeat + i) % playernum == senderSeat; -1 when there is none, the sender watches or a seat
// lies outside the table's playernum seats.
int BubblePosition(int mySeat, int senderSeat, int senderStatus, int playernum);

// One entry of [bubble] "bubbles": frame'x,y'left,top,width,height. Pieces that are not well
// formed read as zeros.
struct BubbleEntry {
    int frame = 0;
    int anchorX = 0, anchorY = 0;
    Rect area;
    friend bool operator==(const BubbleEntry&, const BubbleEntry&) = default;
};
// The entries separated by "#", one per seat position from 0; "" gives none.
std::vector<BubbleEntry> ParseBubbles(const std::string& bubbles);

// Seconds since the system started (a monotonic clock).
uint32_t MonotonicSeconds();

// A game window's flood gate: one line per interval seconds.
class CChatGate {
  public:
    using Clock = std::function<uint32_t()>;
    explicit CChatGate(Clock clock = MonotonicSeconds) : m_clock(std::move(clock)) {}
    // 0 when a line may go now (the gate then closes behind it); else the seconds left.
    int Pass(int interval);

  private:
    Clock m_clock;
    uint32_t m_lastSecond = 0;
};

// The further value of a chosen phrase: its number for a woman ('0'), number + 100 for a man.
int PhraseVoice(uint8_t sexFlag, int number);

// The win rate of a player's record (100 without games).
int PlayerWinRate(const RoomPlayerInfo& player);
// The columns of a player's row in the chat pane's player list, and its item number.
std::vector<std::string> PlayerRowColumns(const RoomPlayerInfo& player, int roomtype);
int PlayerRowItem(const RoomPlayerInfo& player, int roomtype);

// Why the user may not kick the target; "" when he may. myVip is 0 when expired.
std::string KickRefusal(int myVip, const RoomPlayerInfo& target);

// The props menu: id and label with the bag's count, in menu order.
struct PropMenuItem {
    int id = 0;
    std::string label;
};
std::vector<PropMenuItem> PropMenuItems(const std::function<int(int)>& count);
// The user a prop acts on: the chosen player for 1, 2, 3 and 7, nobody (0) for the others.
int64_t PropTarget(int propId, int64_t chosen);
// Where a menu of size w x h opens at the cursor inside the screen rectangle bounds: 5 pixels
// right of and below it, or left of and above it where it would pass the right or bottom edge.
QPoint PlaceNearCursor(QPoint cursor, int w, int h, const Rect& bounds);

// The phrase list's items, one link per phrase in number order (the link is the number).
std::vector<TipTextItem> PhraseTipItems(const std::map<int, std::string>& phrases,
                                        const QFont* font);
// A tip of these items whose bottom-right corner is (x, y): its screen rectangle, the items'
// largest right edge plus 5 wide and largest bottom edge plus 10 high.
Rect TipAboveLeft(const std::vector<TipTextItem>& items, int x, int y);
