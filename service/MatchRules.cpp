/*
 * Turns room records into what a match list page draws. MakeMatchListItem copies a room into a
 * row, SelectionAfterLoad settles which id is selected, and LayoutRows then writes each row's
 * rectangles into the row itself and returns the shared geometry as a MatchLayout. OffsetShowing
 * needs that layout together with a row placed by the same call. Nothing is kept between calls,
 * and only BannerMissing reads from disk.
 */
#include "service/MatchRules.h"

#include <QImageReader>
#include <QString>
#include <algorithm>

#include "util/Path.h"
#include "util/StringUtil.h"
#include "util/TimeUtil.h"

// The rectangles and mouseState keep their defaults, so a new row is unlit and has no area until
// LayoutRows places it.
MatchListItem MakeMatchListItem(const RoomInfo& room) {
    MatchListItem item;
    item.roomId = room.roomid;
    item.feeText = room.needgold;
    item.signups = room.signups;
    item.total = room.total;
    item.startTime = room.starttime;
    item.status = room.status;
    item.signedUp = room.bsignup;
    return item;
}

int BigButtonFor(int32_t status, bool signedUp) {
    switch (status) {
        case 0:
            return MATCHBTN_READY;
        case 1:
            return signedUp ? MATCHBTN_OUT : MATCHBTN_SIGN;
        case 2:
            return MATCHBTN_START;
        case 3:
            return MATCHBTN_END;
        default:
            return 0;
    }
}

namespace {

constexpr int kRowsTop = 48;

void PlaceRow(MatchListItem& item, int y, int width, int buttonWidth, int buttonHeight,
              int rowHeight) {
    item.row = {15, y, width - 15, y + rowHeight};
    const int top = y + (rowHeight - buttonHeight) / 2;
    item.button = {width - 30 - buttonWidth, top, width - 30, top + buttonHeight};
}

// The insets take 80 pixels of height, so a box of 80 or less has an empty frame and no banner.
void PlaceDetails(MatchLayout& layout, const MatchListItem& item, Rect box) {
    layout.selected = true;
    layout.detailBox = box;
    layout.bigButton = BigButtonFor(item.status, item.signedUp);
    layout.bannerFrame = {box.left + 35, box.top + 70, box.right - 12, box.bottom - 10};
    layout.bannerShown = !layout.bannerFrame.IsEmpty();
}

}  // namespace

MatchLayout LayoutRows(std::vector<MatchListItem>& rows, int32_t selected, int width, int height,
                       int buttonWidth, int buttonHeight, int rowHeight, int offset) {
    MatchLayout layout;
    const int count = static_cast<int>(rows.size());
    // On a page under 52 pixels high this keeps the band at zero height instead of a negative one.
    const int bottom = std::max(kRowsTop, height - 4);
    const auto chosen = std::find_if(rows.begin(), rows.end(), [&](const MatchListItem& item) {
        return item.roomId == selected;
    });
    const bool listed = chosen != rows.end();
    layout.contentHeight = count * rowHeight;
    layout.rowBand = {15, kRowsTop, width - 15, bottom};
    const int details = listed ? kMatchDetailHeight : 0;
    // With height 400 the band is 348 high: five rows of 30 and the details take 330 and fit, six
    // take 360 and scroll.
    if (layout.contentHeight + details > bottom - kRowsTop) {
        // Too many: the details keep the bottom, the rows scroll above them.
        const int boxHeight = std::min(details, bottom - kRowsTop);
        layout.rowBand.bottom = bottom - boxHeight;
        // Six rows in the remaining 168 pixels give a largest offset of 12.
        const int last = std::max(0, layout.contentHeight - layout.rowBand.Height());
        layout.offset = std::clamp(offset, 0, last);
        for (int i = 0; i < count; ++i) {
            PlaceRow(rows[i], kRowsTop + i * rowHeight - layout.offset, width, buttonWidth,
                     buttonHeight, rowHeight);
        }
        if (listed) PlaceDetails(layout, *chosen, {0, layout.rowBand.bottom, width - 15, bottom});
        return layout;
    }
    int y = kRowsTop;
    for (int i = 0; i < count; ++i) {
        MatchListItem& item = rows[i];
        PlaceRow(item, y, width, buttonWidth, buttonHeight, rowHeight);
        // Comparing addresses gives the box to the first match only, even if an id occurs twice.
        // With height 400 and the third of five rows selected, the box runs from 138 to 336 and
        // the last two rows end at 396.
        if (listed && &item == &*chosen) {
            const int after = count - 1 - i;
            const int boxBottom = height - 4 - rowHeight * after;
            PlaceDetails(layout, item, {0, item.row.bottom, width - 15, boxBottom});
            y = boxBottom;
        } else {
            y += rowHeight;
        }
    }
    return layout;
}

// Adding the offset back gives the row's place in the unscrolled list. A row at 150 to 180 in a
// 168 pixel band moves offset 0 to 12.
int OffsetShowing(const MatchLayout& layout, const Rect& row) {
    const int top = row.top - layout.rowBand.top + layout.offset;
    const int bottom = top + row.Height();
    int offset = layout.offset;
    if (bottom - offset > layout.rowBand.Height()) offset = bottom - layout.rowBand.Height();
    if (top < offset) offset = top;
    return offset;
}

// A selection of 0, left by clicking the selected row, also becomes the first id unless 0 is
// listed.
int32_t SelectionAfterLoad(int32_t selected, const std::vector<int32_t>& ids) {
    if (std::find(ids.begin(), ids.end(), selected) != ids.end()) return selected;
    return ids.empty() ? 0 : ids.front();
}

std::string MatchStartText(const MatchListItem& item, std::time_t now) {
    std::string text;
    if (item.startTime != 0) {
        FormatRelativeTime(item.startTime, text, now);
    } else {
        FormatString(text, "满%d人开赛", item.total);
    }
    return text;
}

std::string MatchConditionText(const MatchListItem& item) {
    if (item.startTime != 0) return "开赛条件: 准点开赛";
    std::string text;
    FormatString(text, "开赛条件: 满%d人开赛", item.total);
    return text;
}

std::string BannerFileName(int32_t itemId) {
    std::string name;
    FormatString(name, "%d.png", itemId);
    return name;
}

bool BannerMissing(const std::string& folder, int32_t itemId) {
    QImageReader reader(QString::fromStdString(FindFileNoCase(folder + BannerFileName(itemId))));
    return !reader.canRead() || reader.size().isEmpty();
}

// The 1 for closing is in every result; 4 or 2 is added to it.
int LeaveMatchFlags(int32_t status, bool signedUp) {
    if (status == 1) return signedUp ? 5 : 1;
    if (status == 2) return 3;
    return 1;
}
