// The main window's message-box questions: the code a question is asked with, which comes back
// with its answer (WM_LOBBY_MSGBOXRESULT) to CLobbyDlg::OnMsgBoxResult and tells what was asked.
// The windows below the main window ask theirs through their owners with the same numbers.
#pragma once

#include "skin/Msgbox.h"

enum MsgBoxCode : int {
    kBoxQuit = 1,              // the close button: quit, change account or stay
    kBoxStandUp = 2,           // a game window of a table room closes: stand up
    kBoxNotice = 3,            // a notice: its answer does nothing
    kBoxLeaveRoom = 4,         // a game window of another room closes: leave the room
    kBoxLockMachine = 7,       // bind the account to this machine
    kBoxUnlockMachine = 8,     // release it
    kBoxLeaveToHall = 9,       // the hall button, in a room
    kBoxLeaveToMatches = 10,   // the match button, in a room
    kBoxLeaveTable = 11,       // the table view's way back
    kBoxInvite = 12,           // a player's invitation to a table (param: the table)
    kBoxLowGold = 13,          // too little gold: recharge, allowance or the bank
    kBoxRoomLowGold = 14,      // the same, after which the room is left
    kBoxSetSafePassword = 15,  // the bank's safe password is not set yet
    kBoxGoldOverLimit = 16,    // more gold than is safe to carry: the bank's deposit page
    kBoxBuy = 17,              // an item the bag lacks: the shop
    kBoxSafetyReminder = 18,   // the account's safety details are incomplete
    kBoxSkinDownload = 19,     // the skin chooser's package download (extra: the skin's name)
};

// The answer-button sets the main window asks with.
inline constexpr int kBoxButtonsOk = CMsgbox::kOkFlag;
inline constexpr int kBoxButtonsOkCancel = CMsgbox::kOkFlag | CMsgbox::kCancelFlag;
inline constexpr int kBoxButtonsQuit =
    CMsgbox::kQuitLobbyFlag | CMsgbox::kChangeAcctFlag | CMsgbox::kCancelFlag;
inline constexpr int kBoxButtonsBuy = CMsgbox::kBuyFlag | CMsgbox::kCancelFlag;
inline constexpr int kBoxButtonsRecharge = CMsgbox::kRechargeFlag | CMsgbox::kGetLowFlag;
