// The main window's tool buttons: id, strip (below the skin folder, four state frames side by
// side), top-left corner, and the badge of the two buttons that carry a number. Listed in the
// order a skin switch replaces their images.
#pragma once

#include <array>

// The tool buttons' ids, which skins and the button group know them by (1019 and 1020 are
// unused).
enum ToolButtonId : int {
    kBtnClose = 1001,  // asks whether to quit
    kBtnMinimize = 1002,
    kBtnLock = 1003,
    kBtnUnlock = 1004,
    kBtnSwitchSkin = 1005,  // the skin chooser
    kBtnSettings = 1006,
    kBtnFeedback = 1007,
    kBtnMainWeb = 1008,
    kBtnService = 1009,
    kBtnHall = 1010,     // leaves the room for the hall
    kBtnMatches = 1011,  // leaves the room for the match list
    kBtnBank = 1012,
    kBtnShop = 1013,
    kBtnRecharge = 1014,  // the recharge page
    kBtnMail = 1015,
    kBtnBag = 1016,
    kBtnPlayerData = 1017,
    kBtnRefresh = 1018,
    kBtnTask = 1021,
    kBtnGetLow = 1022,         // the allowance dialog
    kBtnQuickRecharge = 1023,  // the prepaid-card dialog
    kBtnHelp = 1024,
    kBtnGameDes = 1025,   // the game description page
    kBtnActivity = 1026,  // the lucky wheel, else the activity page
};

struct ToolButtonDef {
    int id;
    const char* strip;
    int x, y;
    const char* badge;  // null: no badge
    int badgeDx, badgeDy;
};

inline constexpr const char* kToolBadge = "lobby\\btnnumbkg.png";

inline constexpr std::array<ToolButtonDef, 24> kToolButtons{{
    {kBtnClose, "common\\btn_cls.png", 1000, 4, nullptr, 0, 0},
    {kBtnMinimize, "common\\btn_min.png", 973, 4, nullptr, 0, 0},
    {kBtnLock, "lobby\\btn_lock.png", 945, 5, nullptr, 0, 0},
    {kBtnUnlock, "lobby\\btn_unlock.png", 945, 5, nullptr, 0, 0},
    {kBtnSwitchSkin, "lobby\\btn_switchres.png", 916, 5, nullptr, 0, 0},
    {kBtnSettings, "lobby\\btn_set.png", 870, 5, nullptr, 0, 0},
    {kBtnFeedback, "lobby\\btn_feedback.png", 830, 5, nullptr, 0, 0},
    {kBtnMainWeb, "lobby\\btn_mainweb.png", 785, 5, nullptr, 0, 0},
    {kBtnService, "lobby\\btn_service.png", 845, 35, nullptr, 0, 0},
    {kBtnHall, "lobby\\btn_lobby.png", 240, 123, nullptr, 0, 0},
    {kBtnMatches, "lobby\\btn_match.png", 349, 123, nullptr, 0, 0},
    {kBtnBank, "lobby\\btn_bank.png", 458, 123, nullptr, 0, 0},
    {kBtnShop, "lobby\\btn_store.png", 567, 123, nullptr, 0, 0},
    {kBtnRecharge, "lobby\\btn_recharge.png", 676, 123, nullptr, 0, 0},
    {kBtnMail, "lobby\\btn_mail.png", 118, 330, kToolBadge, 20, 22},
    {kBtnRefresh, "lobby\\btn_refresh.png", 169, 330, nullptr, 0, 0},
    {kBtnBag, "lobby\\btn_bag.png", 67, 330, nullptr, 0, 0},
    {kBtnPlayerData, "lobby\\btn_playerdata.png", 16, 330, nullptr, 0, 0},
    {kBtnGetLow, "lobby\\btn_getlow.png", 94, 550, nullptr, 0, 0},
    {kBtnHelp, "lobby\\btn_help.png", 27, 630, nullptr, 0, 0},
    {kBtnGameDes, "lobby\\btn_gamedes.png", 94, 630, nullptr, 0, 0},
    {kBtnQuickRecharge, "lobby\\btn_quickrecharge.png", 160, 550, nullptr, 0, 0},
    {kBtnTask, "lobby\\btn_task.png", 27, 550, kToolBadge, 23, 27},
    {kBtnActivity, "lobby\\btn_activity.png", 160, 630, nullptr, 0, 0},
}};
