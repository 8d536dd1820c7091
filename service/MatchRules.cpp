#include "service/MatchRules.h"

#include <QImageReader>
#include <QString>
#include <algorithm>

#include "util/Path.h"
#include "util/StringUtil.h"
#include "util/TimeUtil.h"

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

MatchLayout LayoutRows(std::vector<MatchListItem>& rows, int32_t selected, int width, int height,
                       int buttonWidth, int buttonHeight, int rowHeight) {
    MatchLayout layout;
    const int count = static_cast<int>(rows.size());
    int y = 48;
    for (int i = 0; i < count; ++i) {
        MatchListItem& item = rows[i];
        item.row = {15, y, width - 15, y + rowHeight};
        const int top = y + (rowHeight - buttonHeight) / 2;
        item.button = {width - 30 - buttonWidth, top, width - 30, top + buttonHeight};
        if (item.roomId == selected && !layout.selected) {
            layout.selected = true;
            const int after = count - 1 - i;
            const int bottom = std::max(item.row.bottom, height - 4 - rowHeight * after);
            layout.detailBox = {0, item.row.bottom, width - 15, bottom};
            layout.bigButton = BigButtonFor(item.status, item.signedUp);
            layout.bannerFrame = {layout.detailBox.left + 35, layout.detailBox.top + 70,
                                  layout.detailBox.right - 12, layout.detailBox.bottom - 10};
            layout.bannerShown = !layout.bannerFrame.IsEmpty();
            y = bottom;
        } else {
            y += rowHeight;
        }
    }
    return layout;
}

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

int LeaveMatchFlags(int32_t status, bool signedUp) {
    if (status == 1) return signedUp ? 5 : 1;
    if (status == 2) return 3;
    return 1;
}
