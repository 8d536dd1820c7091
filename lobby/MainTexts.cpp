/*
 * Builds the main window's texts from plain values, so each function depends on its arguments
 * alone and the caller supplies the current time. An empty string means that there is nothing to
 * show. Times are cut down into days, hours and minutes by whole division, with the rounding
 * chosen separately for each text.
 */
#include "lobby/MainTexts.h"

#include "lobby/ToolButtons.h"
#include "util/PlayerTitle.h"
#include "util/StringUtil.h"

// Exactly 500000000 is still within the limit.
bool GoldOverLimit(int gold) { return gold > kGoldWarnLimit; }

std::string OnlineTimeText(int minutes) {
    std::string text;
    if (minutes <= 0) return text;
    if (minutes >= 60) {
        FormatString(text, "在线时间: %d小时 %d分钟", minutes / 60, minutes % 60);
    } else {
        FormatString(text, "在线时间: %d分钟", minutes);
    }
    return text;
}

std::string TitleButtonTip(int id) {
    switch (id) {
        case kBtnClose:
            return "关闭";
        case kBtnMinimize:
            return "最小化";
        case kBtnLock:
            return "帐号绑定本机";
        case kBtnUnlock:
            return "解除帐号绑定本机";
        case kBtnSwitchSkin:
            return "换肤";
        case kBtnMail:
            return "邮件";
        case kBtnBag:
            return "背包";
        case kBtnPlayerData:
            return "个人资料";
        case kBtnRefresh:
            return "刷新";
        default:
            return {};
    }
}

// Both times are in seconds. With no second left the text depends on memberDays: other than 0
// means an expired membership, 0 one that never began.
std::string MemberTipText(int64_t endTime, int64_t nowSeconds, int memberDays) {
    const int64_t s = endTime - nowSeconds;
    std::string text;
    if (s < 1) {
        if (memberDays != 0) {
            FormatString(text, "已成为会员%d天\n您的会员已过期", memberDays);
        } else {
            text = "尚未开通会员，点击了解更多会员特权";
        }
        return text;
    }
    // With 90001 seconds left this gives 1 day, and the hours are 25 - 24 + 1 = 2, the last for
    // the one second begun.
    const int64_t days = s / 86400;
    // A started hour counts as a whole one.
    const int64_t hours = s / 3600 - days * 24 + (s % 3600 != 0 ? 1 : 0);
    if (days > 0) {
        FormatString(text, "已成为会员%d天\n会员还剩下%lld天%lld小时", memberDays,
                     static_cast<long long>(days), static_cast<long long>(hours));
    } else {
        FormatString(text, "已成为会员%d天\n会员还剩下%lld小时", memberDays,
                     static_cast<long long>(hours));
    }
    return text;
}

// The hours are the whole ones plus one, so 0 to 59 minutes read as 1 hour and 60 minutes as 2.
std::string LevelTipText(const std::string& title, int level, int minutesToNext) {
    std::string text;
    FormatString(text, "%s(%d级)，离下一级：\n%s(%d级)大约还有%d小时", title.c_str(), level,
                 RankTitle(level + 1).c_str(), level + 1, minutesToNext / 60 + 1);
    return text;
}
