// The main window's tool buttons: id, strip (below the skin folder, four state frames side by
// side), top-left corner, and the badge of the two buttons that carry a number. Listed in the
// order a skin switch replaces their images.
#pragma once

#include <array>

struct ToolButtonDef {
    int id;
    const char* strip;
    int x, y;
    const char* badge;  // null: no badge
    int badgeDx, badgeDy;
};

inline constexpr const char* kToolBadge = "lobby\\btnnumbkg.png";

inline constexpr std::array<ToolButtonDef, 24> kToolButtons{{
    {1001, "common\\btn_cls.png", 1000, 4, nullptr, 0, 0},
    {1002, "common\\btn_min.png", 973, 4, nullptr, 0, 0},
    {1003, "lobby\\btn_lock.png", 945, 5, nullptr, 0, 0},
    {1004, "lobby\\btn_unlock.png", 945, 5, nullptr, 0, 0},
    {1005, "lobby\\btn_switchres.png", 916, 5, nullptr, 0, 0},
    {1006, "lobby\\btn_set.png", 870, 5, nullptr, 0, 0},
    {1007, "lobby\\btn_feedback.png", 830, 5, nullptr, 0, 0},
    {1008, "lobby\\btn_mainweb.png", 785, 5, nullptr, 0, 0},
    {1009, "lobby\\btn_service.png", 845, 35, nullptr, 0, 0},
    {1010, "lobby\\btn_lobby.png", 240, 123, nullptr, 0, 0},
    {1011, "lobby\\btn_match.png", 349, 123, nullptr, 0, 0},
    {1012, "lobby\\btn_bank.png", 458, 123, nullptr, 0, 0},
    {1013, "lobby\\btn_store.png", 567, 123, nullptr, 0, 0},
    {1014, "lobby\\btn_recharge.png", 676, 123, nullptr, 0, 0},
    {1015, "lobby\\btn_mail.png", 118, 330, kToolBadge, 20, 22},
    {1018, "lobby\\btn_refresh.png", 169, 330, nullptr, 0, 0},
    {1016, "lobby\\btn_bag.png", 67, 330, nullptr, 0, 0},
    {1017, "lobby\\btn_playerdata.png", 16, 330, nullptr, 0, 0},
    {1022, "lobby\\btn_getlow.png", 94, 550, nullptr, 0, 0},
    {1024, "lobby\\btn_help.png", 27, 630, nullptr, 0, 0},
    {1025, "lobby\\btn_gamedes.png", 94, 630, nullptr, 0, 0},
    {1023, "lobby\\btn_quickrecharge.png", 160, 550, nullptr, 0, 0},
    {1021, "lobby\\btn_task.png", 27, 550, kToolBadge, 23, 27},
    {1026, "lobby\\btn_activity.png", 160, 630, nullptr, 0, 0},
}};
