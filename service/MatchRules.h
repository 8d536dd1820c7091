// The match list page's and the leave-match box's rules, apart from their windows: the rows of
// a match item, the layout of rows and details, the state button of a match, the texts of a
// row and the flags of leaving a match room.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "data/RoomInfo.h"
#include "util/Rect.h"

// One row of the match list page, copied from the match's RoomInfo.
struct MatchListItem {
    int32_t roomId = 0;
    std::string feeText;  // needgold as it stands
    int32_t signups = 0;
    int32_t total = 0;      // players needed when there is no start time
    int32_t startTime = 0;  // seconds since 1970; 0 starts when full
    int32_t status = 0;     // 0 preparing, 1 sign-up open, 2 under way, 3 finished
    bool signedUp = false;
    int32_t mouseState = 0;  // 0 elsewhere, 1 over the row, 2 over its button, 3 button pressed
    Rect row;
    Rect button;
};

MatchListItem MakeMatchListItem(const RoomInfo& room);

// The page's big state buttons.
enum MatchButton {
    MATCHBTN_BACK = 1001,
    MATCHBTN_RULE = 1002,
    MATCHBTN_SIGN = 1003,
    MATCHBTN_OUT = 1004,
    MATCHBTN_START = 1005,
    MATCHBTN_READY = 1006,
    MATCHBTN_END = 1007,
};

// The big button shown for a match: 1006 preparing, 1003 / 1004 sign-up open and not signed up
// / signed up, 1005 under way, 1007 finished; 0 for any other status.
int BigButtonFor(int32_t status, bool signedUp);

// The row button acts (signs up or withdraws) only while sign-up is open.
inline bool RowButtonActs(int32_t status) { return status == 1; }

// The least height of the detail box: its texts and big button, and a banner frame 100 pixels
// high. A list that leaves less scrolls instead.
constexpr int kMatchDetailHeight = 180;

struct MatchLayout {
    bool selected = false;  // a listed match is selected
    Rect detailBox;
    Rect bannerFrame;
    // The banner is shown only in a detail box with room for it.
    bool bannerShown = false;
    int bigButton = 0;  // shown at (detailBox.right - 185, detailBox.top + 10); 0: none
    // Where rows are shown: a row is drawn and hit only inside it.
    Rect rowBand;
    int contentHeight = 0;  // all rows, one after the other
    int offset = 0;         // how far the rows are scrolled up; 0 while everything fits
    bool Scrolls() const { return contentHeight > rowBand.Height(); }
};

// Places the rows (and their buttons) from y = 48 down, the selected match's detail box below
// its row and the rows after it at the bottom of the page, ending 4 pixels above it. width and
// height are the background's, buttonWidth and buttonHeight one frame of the row button.
// When the rows and a detail box of kMatchDetailHeight do not fit between y = 48 and 4 pixels
// above the bottom, the detail box stays at the bottom at that height and the rows scroll by
// offset (clamped) in the band above it, in their order; without a selection they scroll in the
// whole band.
MatchLayout LayoutRows(std::vector<MatchListItem>& rows, int32_t selected, int width, int height,
                       int buttonWidth, int buttonHeight, int rowHeight, int offset = 0);

// The offset that brings a row, as laid out, wholly into the band with the least move (the top
// when the band is lower than a row).
int OffsetShowing(const MatchLayout& layout, const Rect& row);

// The selection after the rows were rebuilt: kept while listed, else the first id (0: none).
int32_t SelectionAfterLoad(int32_t selected, const std::vector<int32_t>& ids);
// A click on a row toggles its selection.
inline int32_t SelectionAfterRowClick(int32_t selected, int32_t roomId) {
    return selected == roomId ? 0 : roomId;
}

// Column 1 of a row: the relative start time, or "满%d人开赛" without one.
std::string MatchStartText(const MatchListItem& item, std::time_t now);
// The start condition of the details.
std::string MatchConditionText(const MatchListItem& item);

// The banner of a match item: "<item id>.png" in folder; it is fetched again when there is no
// such file or the file is not a picture (an error page stored by an older fetch).
std::string BannerFileName(int32_t itemId);
bool BannerMissing(const std::string& folder, int32_t itemId);

// WM_LOBBY_LEAVEROOM's flags for leaving a match room: 5 (withdraw and close) only for a player
// signed up while sign-up is open, 3 (player action and close) under way, else 1 (close).
int LeaveMatchFlags(int32_t status, bool signedUp);
