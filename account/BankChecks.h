// The checks of the bank's pages, without a window: what one press of a page's confirm button
// does with what the player typed and what the main window knows. Each function checks in the
// page's fixed order and stops at the first refusal. Free of shared state; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "skin/MsgBoxCodes.h"

// What the main window knows that the checks read.
struct BankState {
    bool hasLobby = false;  // a main window exists: without one nothing is told or sent
    bool hasSafePassword = false;
    int32_t carriedGold = 0;
    int32_t bankGold = 0;
    // From the last transfer settings of the lobby server; 0 until they arrive.
    int32_t leastBalance = 0;
    int32_t largestTransfer = 0;
    int32_t smallestTransfer = 0;
};

// A notice through the main window's message box: face 0 and the OK button.
struct BankNotice {
    MsgBoxCode code = MsgBoxCode::Notice;  // or the one that leads to the safe-password set page
    std::string text;
    bool operator==(const BankNotice&) const = default;
};

struct BankInOutRequest {
    int kind = 0;  // 0 deposit, 1 take out
    int amount = 0;
    std::string digest;  // empty for a deposit
    bool operator==(const BankInOutRequest&) const = default;
};

struct BankTransferRequest {
    int userNumber = 0;  // the receiver, in the player's own area
    int amount = 0;
    std::string digest;
    bool operator==(const BankTransferRequest&) const = default;
};

struct ModifyPasswordRequest {
    int kind = 1;           // 1 the safe password
    std::string oldDigest;  // empty: no old safe password is given
    std::string newDigest;
    bool operator==(const ModifyPasswordRequest&) const = default;
};

using BankRequest =
    std::variant<std::monostate, BankInOutRequest, BankTransferRequest, ModifyPasswordRequest>;

// What the page does, in this order: empty its edits, tell the notice, send the request.
struct BankOutcome {
    bool clearEdits = false;
    std::optional<BankNotice> notice;  // never without a main window
    BankRequest request;               // monostate: nothing is sent
};

// The edits' texts as the page reads them: at most 63 GBK bytes each.
std::string ReadPageEdit(const std::string& text);

BankOutcome CheckDeposit(const BankState& state, const std::string& amount);
BankOutcome CheckTakeOut(const BankState& state, const std::string& amount,
                         const std::string& password);
BankOutcome CheckTransfer(const BankState& state, const std::string& account,
                          const std::string& repeated, const std::string& amount,
                          const std::string& password);
BankOutcome CheckChangePassword(const BankState& state, const std::string& newPassword,
                                const std::string& repeated, const std::string& oldPassword);
BankOutcome CheckSetPassword(const BankState& state, const std::string& newPassword,
                             const std::string& repeated);
