// The player card of the hover tips (table view, game window, room side panel): the player's
// head picture and nine texts of his record, placed as the tips show them. Each window keeps its
// own tip and hide delay. User-interface thread only (the head comes from the picture cache).
#pragma once

#include <vector>

#include "protocol/GameBodies.h"
#include "skin/TipItem.h"

class QFont;

// The head pictures a player's head number picks from, in the table field and on his card.
constexpr int kPlayerHeadCount = 4;

struct PlayerCard {
    std::vector<TipImageItem> images;  // the head, when its picture loads
    std::vector<TipTextItem> texts;
    // The largest right and bottom of the items, plus 10 each.
    int Width() const;
    int Height() const;
    bool IsEmpty() const { return images.empty() && texts.empty(); }
};

// wins * 100 / (wins + losses + draws); 100 when no game was played.
int WinRate(int wins, int losses, int draws);

// The head is the table field's for the same number: the pictures repeat for numbers beyond
// them, and a negative number has none.
PlayerCard BuildPlayerCard(const RoomPlayerInfo& player, const QFont* font, COLORREF colour);
