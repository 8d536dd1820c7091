/*
 * Builds a player's tip card as lists of placed pictures and texts, without drawing them.
 * BuildPlayerCard turns the record into items with fixed rectangles; Width and Height then derive
 * the card's size from whatever items it holds.
 */
#include "room/PlayerCard.h"

#include <algorithm>
#include <string>

#include "util/PlayerTitle.h"
#include "util/ResourceCache.h"
#include "util/StringUtil.h"

namespace {

// side picks the edge to compare, so one scan serves both right and bottom; an empty list gives 0.
template <class Items>
int Extent(const Items& items, int Rect::*side) {
    int most = 0;
    for (const auto& item : items) most = std::max(most, item.rect.*side);
    return most;
}

}  // namespace

// The right column of texts ends at 215, so a built card is 225 wide; an empty card gives 10.
int PlayerCard::Width() const {
    return std::max(Extent(images, &Rect::right), Extent(texts, &Rect::right)) + 10;
}

int PlayerCard::Height() const {
    return std::max(Extent(images, &Rect::bottom), Extent(texts, &Rect::bottom)) + 10;
}

int WinRate(int wins, int losses, int draws) {
    // Summed in 64 bits, since three large counts could overflow an int.
    const long long played = static_cast<long long>(wins) + losses + draws;
    if (played < 1) return 100;
    // The division drops the fraction: 2 wins and 1 loss give 200 / 3 = 66.
    return static_cast<int>(static_cast<long long>(wins) * 100 / played);
}

PlayerCard BuildPlayerCard(const RoomPlayerInfo& player, const QFont* font, COLORREF colour) {
    PlayerCard card;
    // The sign is tested first because % keeps it: -1 % 4 is -1, outside 0 to 3, while 5 % 4 picks
    // 1.
    const QImage* head =
        player.value1 >= 0 ? GetHeadImage(player.value1 % kPlayerHeadCount) : nullptr;
    if (head != nullptr) {
        card.images.push_back(TipImageItem{head, Rect{5, 5, 65, 65}, {}});
    }
    const PlayerGameInfo& game = player.game;
    std::string vip = "会员: 普通";
    if (player.value3 != 0) FormatString(vip, "会员: VIP%d", player.value3);
    std::string nickname, score, title, gold, wins, losses, draws;
    FormatString(nickname, "昵称: %s", player.nickname.Str().c_str());
    FormatString(score, "积分: %d", game.score);
    FormatString(title, "级别: %s", ScoreTitle(game.score).c_str());
    FormatString(gold, "金币: %d", player.value4);
    FormatString(wins, "胜: %d (%d%c)", game.wins, WinRate(game.wins, game.results2, game.results3),
                 '%');
    FormatString(losses, "负: %d", game.results2);
    FormatString(draws, "平: %d", game.results3);
    // Three rows beside the head, then two columns of three rows below it. The places are fixed,
    // so a missing head leaves its space blank.
    const struct {
        std::string text;
        Rect rect;
    } texts[] = {
        {nickname, {75, 10, 215, 23}},
        {vip, {75, 30, 215, 43}},
        {player.flag == '0' ? "性别: 女" : "性别: 男", {75, 50, 215, 63}},
        {score, {10, 75, 105, 88}},
        {title, {10, 95, 105, 108}},
        {gold, {10, 115, 105, 128}},
        {wins, {120, 75, 215, 88}},
        {losses, {120, 95, 215, 108}},
        {draws, {120, 115, 215, 128}},
    };
    for (const auto& t : texts) {
        TipTextItem item;
        item.text = t.text;
        item.font = font;
        item.colour = colour;
        item.rect = t.rect;
        card.texts.push_back(std::move(item));
    }
    return card;
}
