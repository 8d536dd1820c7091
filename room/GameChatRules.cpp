/*
 * Turns chat, player and menu data into the texts, numbers and rectangles a game window shows. The
 * functions work on their arguments alone and touch no window; only CChatGate keeps state between
 * calls, the second of the last line let through. Input that does not fit mostly gives a neutral
 * result, such as no line, -1 or zeros, rather than an error. PhraseTipItems and TipAboveLeft form
 * a pair: the first lays out the items, the second sizes and places the tip around them.
 */
#include "room/GameChatRules.h"

#include <QPoint>
#include <QStringList>
#include <algorithm>
#include <chrono>

#include "util/CodePage.h"
#include "util/PlayerTitle.h"

const char kChatTooLongText[] = "您输出的聊天信息超过限制，请重新输入";
const char kChatWaitFormat[] = "请先休息一会吧，%d秒后再试^_^";

std::optional<std::string> ChatLineText(int kind, const std::string& name,
                                        const std::string& text) {
    switch (kind) {
        case 0:
        case 2:
            return "[系统]：" + text;
        case 1:
        case 5:
        case 6:
        case 7:
        case 8:
            return "[" + name + "]：" + text;
        case 3:
            return "[大喇叭][" + name + "]：" + text;
        case 4:
            return "[小喇叭][" + name + "]：" + text;
        // Kind 11 passes the text on with no prefix, so an empty text gives an empty line, which
        // is not the same as nullopt.
        case 11:
            return text;
        default:
            return std::nullopt;
    }
}

// Counts GBK bytes, not UTF-8 ones: a Chinese character takes 2, so 30 of them (60 bytes) pass and
// 31 are refused.
bool ChatTooLong(const std::string& utf8) { return GbkLength(utf8) > kMaxChatBytes; }

int BubblePosition(int mySeat, int senderSeat, int senderStatus, int playernum) {
    if (senderStatus == 5) return -1;
    // Both seats come from the server: one the table does not have gives no bubble.
    if (mySeat < 0 || mySeat >= playernum || senderSeat < 0 || senderSeat >= playernum) return -1;
    // Counts seats onward from the user's own, which is position 0. With 4 seats, mySeat 3 and
    // senderSeat 1, i = 2 fits because (3 + 2) % 4 = 1. The range check above also rules out a
    // playernum of 0, which would divide by zero here.
    for (int i = 0; i < playernum; ++i) {
        if ((mySeat + i) % playernum == senderSeat) return i;
    }
    return -1;
}

namespace {

// The numbers of a comma list when it has exactly count of them.
std::optional<std::vector<int>> Numbers(const QString& text, int count) {
    const QStringList parts = text.split(',');
    if (parts.size() != count) return std::nullopt;
    std::vector<int> values;
    // toInt gives 0 for a piece that is no number, so "1,x" reads as 1 and 0; only a wrong count
    // rejects the list.
    for (const QString& part : parts) values.push_back(part.trimmed().toInt());
    return values;
}

}  // namespace

std::vector<BubbleEntry> ParseBubbles(const std::string& bubbles) {
    std::vector<BubbleEntry> entries;
    // Needed because splitting an empty string yields one empty piece, which would become an entry
    // of zeros.
    if (bubbles.empty()) return entries;
    for (const QString& text : QString::fromStdString(bubbles).split('#')) {
        BubbleEntry entry;
        const QStringList parts = text.split('\'');
        if (parts.size() == 3) {
            entry.frame = parts[0].trimmed().toInt();
            if (auto anchor = Numbers(parts[1], 2)) {
                entry.anchorX = (*anchor)[0];
                entry.anchorY = (*anchor)[1];
            }
            if (auto r = Numbers(parts[2], 4)) {
                // Width and height become right and bottom edges: "2'10,20'5,6,100,40" gives frame
                // 2, anchor (10, 20) and area 5, 6, 105, 46.
                entry.area = {(*r)[0], (*r)[1], (*r)[0] + (*r)[2], (*r)[1] + (*r)[3]};
            }
        }
        // A malformed piece is added too, as zeros; leaving it out would shift the later entries
        // to the wrong seat positions.
        entries.push_back(entry);
    }
    return entries;
}

uint32_t MonotonicSeconds() {
    // steady_clock is the system's monotonic clock, counted from its start.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

int CChatGate::Pass(int interval) {
    const uint32_t now = m_clock();
    // Unsigned subtraction gives the right distance even when the 32-bit count has wrapped round.
    const uint32_t since = now - m_lastSecond;
    if (interval > 0 && since < static_cast<uint32_t>(interval)) {
        // m_lastSecond stays untouched, so trying again too soon does not lengthen the wait. With
        // interval 5 and the last line at 100, a try at 103 returns 2 and one at 105 passes.
        return static_cast<int>(static_cast<uint32_t>(interval) - since);
    }
    m_lastSecond = now;
    return 0;
}

// The flag is compared with the character '0', not the number 0, and any other value adds 100:
// phrase 7 becomes 107.
int PhraseVoice(uint8_t sexFlag, int number) { return sexFlag == '0' ? number : number + 100; }

int PlayerWinRate(const RoomPlayerInfo& p) {
    // Summed in 64 bits so that large counts cannot overflow, here or in the multiplication by
    // 100. The rate is cut, not rounded: 3 wins in 7 games give 42.
    const int64_t games = int64_t(p.game.wins) + p.game.results2 + p.game.results3;
    if (games < 1) return 100;
    return static_cast<int>(int64_t(p.game.wins) * 100 / games);
}

std::vector<std::string> PlayerRowColumns(const RoomPlayerInfo& p, int roomtype) {
    auto n = [](int64_t v) { return std::to_string(v); };
    const std::string nick = p.nickname.Str();
    // The order of the values is the order of the columns, so a change here needs the matching
    // width list in the skin's config.ini.
    if (roomtype == 0) {
        return {n(p.value3), n(p.alt.value[1]), n(p.alt.value[0]), n(p.alt.value[2]), nick};
    }
    // A negative table index means no table, and both columns show "-". Otherwise the 0-based
    // numbers are shown from 1: table 0, seat 2 reads "1" and "3".
    const bool seated = p.game.tableIndex >= 0;
    return {n(p.value3),
            n(p.game.status),
            nick,
            n(p.value4),
            n(p.game.score),
            n(PlayerWinRate(p)) + "%",
            ScoreTitle(p.game.score),
            seated ? n(int64_t(p.game.tableIndex) + 1) : "-",
            seated ? n(int64_t(p.game.seatIndex) + 1) : "-",
            n(p.game.wins),
            n(p.game.results2),
            n(p.game.results3),
            n(int64_t(p.game.wins) + p.game.results2 + p.game.results3)};
}

int PlayerRowItem(const RoomPlayerInfo& p, int roomtype) {
    // Outside a match this is the raw table index, 0-based and negative without a table, unlike
    // the number in the row.
    return roomtype == 0 ? p.alt.value[4] : p.game.tableIndex;
}

std::string KickRefusal(int myVip, const RoomPlayerInfo& target) {
    if (myVip <= 0) return "只有会员才能使用该功能";
    const int s = target.game.status;
    if (s == 4 || s == 6 || s == 11) return "玩家正在游戏，不能使用该功能";
    // Only a strictly higher level may kick: 3 against 2 is allowed, 3 against 3 is refused. The
    // game check comes first, so a player in a game is refused at any level.
    if (myVip > target.value3) return "";
    return "用户会员等级较高，不能使用该功能";
}

std::vector<PropMenuItem> PropMenuItems(const std::function<int(int)>& count) {
    // Ids are written out because the menu order is not numeric: 7 comes second.
    static const std::pair<int, const char*> kProps[] = {
        {1, "赠送鲜花(%1)"},   {7, "魔法猪头(%1)"}, {2, "扔臭鸡蛋(%1)"}, {3, "传情飞吻(%1)"},
        {4, "美女打屁屁(%1)"}, {5, "显摆手机(%1)"}, {6, "燃放烟花(%1)"}};
    std::vector<PropMenuItem> items;
    for (const auto& [id, label] : kProps) {
        // Without a count function every prop is listed with 0.
        const int c = count ? count(id) : 0;
        items.push_back({id, QString::fromUtf8(label).arg(c).toStdString()});
    }
    return items;
}

int64_t PropTarget(int propId, int64_t chosen) {
    return (propId == 1 || propId == 2 || propId == 3 || propId == 7) ? chosen : 0;
}

QPoint PlaceNearCursor(QPoint cursor, int w, int h, const Rect& bounds) {
    int x = cursor.x() + 5;
    // Each axis flips on its own. With the cursor at x 1900, a width of 100 and a right edge of
    // 1920, 1905 + 100 passes the edge, so x becomes 1900 - 5 - 100 = 1795. Ending exactly on the
    // edge does not flip.
    if (x + w > bounds.right) x = cursor.x() - 5 - w;
    int y = cursor.y() + 5;
    if (y + h > bounds.bottom) y = cursor.y() - 5 - h;
    return {x, y};
}

std::vector<TipTextItem> PhraseTipItems(const std::map<int, std::string>& phrases,
                                        const QFont* font) {
    constexpr COLORREF kPhraseColour = 0x5289A0;
    std::vector<TipTextItem> items;
    int i = 0;
    for (const auto& [number, text] : phrases) {
        TipTextItem item;
        item.text = text;
        item.font = font;
        item.colour = kPhraseColour;
        item.format = DT_WORDBREAK;
        // Allows 13 pixels for every two GBK bytes, that is, one Chinese character: four of them
        // give 8 / 2 * 13 = 52. Rows are 13 high and start 22 apart, so the first such item is 10,
        // 10, 62, 23.
        const int width = static_cast<int>(GbkLength(text) / 2) * 13;
        item.rect = Rect{10, i * 22 + 10, width + 10, i * 22 + 23};
        // The link carries the phrase's key, not its row: phrases 3 and 8 stand in rows 0 and 1
        // but link as "3" and "8".
        item.link = std::to_string(number);
        items.push_back(std::move(item));
        ++i;
    }
    return items;
}

Rect TipAboveLeft(const std::vector<TipTextItem>& items, int x, int y) {
    int w = 0;
    int h = 0;
    for (const TipTextItem& item : items) {
        w = std::max(w, item.rect.right);
        h = std::max(h, item.rect.bottom);
    }
    // With a largest right edge of 62 and bottom edge of 45, the corner (500, 400) gives 433, 345,
    // 500, 400. An empty list still gives a rectangle of 5 x 10.
    return Rect{x - w - 5, y - h - 10, x, y};
}
