// The message box's questions and answer buttons, by name. A window asks with a context code,
// which comes back with the answer (WM_LOBBY_MSGBOXRESULT) to CLobbyDlg::OnMsgBoxResult and
// tells what was asked; the button flags choose which of CMsgbox's answer buttons it shows.
// Plain C++, so that every window and its owner interface can name them.
#pragma once

enum class MsgBoxCode : int {
    Quit = 1,              // the close button: quit, change account or stay
    StandUp = 2,           // a game window of a table room closes: stand up
    Notice = 3,            // a notice: its answer does nothing
    LeaveRoom = 4,         // a game window of another room closes: leave the room
    LockMachine = 7,       // bind the account to this machine
    UnlockMachine = 8,     // release it
    LeaveToHall = 9,       // the hall button, in a room
    LeaveToMatches = 10,   // the match button, in a room
    LeaveTable = 11,       // the table view's way back
    Invite = 12,           // a player's invitation to a table (param: the table)
    LowGold = 13,          // too little gold: recharge, allowance or the bank
    RoomLowGold = 14,      // the same, after which the room is left
    SetSafePassword = 15,  // the bank's safe password is not set yet
    GoldOverLimit = 16,    // more gold than is safe to carry: the bank's deposit page
    Buy = 17,              // an item the bag lacks: the shop
    SafetyReminder = 18,   // the account's safety details are incomplete
    SkinDownload = 19,     // the skin chooser's package download (extra: the skin's name)
};

// A set of answer buttons: one flag per button, of which a box shows one to three. 0x40 is no
// button.
enum class MsgBoxButtons : int {
    Ok = 0x01,
    Recharge = 0x02,
    GetLow = 0x04,  // the low-balance allowance
    Buy = 0x08,
    QuitLobby = 0x10,
    ChangeAcct = 0x20,
    Cancel = 0x80,  // always placed last
    // The sets the lobby asks with.
    OkCancel = Ok | Cancel,
    BuyCancel = Buy | Cancel,
    RechargeGetLow = Recharge | GetLow,
    QuitChangeCancel = QuitLobby | ChangeAcct | Cancel,
};

constexpr MsgBoxButtons operator|(MsgBoxButtons a, MsgBoxButtons b) {
    return static_cast<MsgBoxButtons>(static_cast<int>(a) | static_cast<int>(b));
}
// Whether the set holds the button's flag.
constexpr bool HasButton(MsgBoxButtons set, MsgBoxButtons button) {
    return (static_cast<int>(set) & static_cast<int>(button)) != 0;
}
