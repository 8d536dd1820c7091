// The rules of the player data pages, without a window: the login-password change, the base
// data's submit, and what the base-data page shows of the player's values (user number, gender,
// member badge cell) and the account-safety address. Free of shared state; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "account/BankChecks.h"

// One press of the password page's OK button: the typed new, repeated and current passwords
// (read as the page reads its edits). The outcome's request is kind 0, the login password, with
// the current password's digest first. hasLobby false: nothing is told or sent.
BankOutcome CheckLoginPasswordChange(bool hasLobby, const std::string& newPassword,
                                     const std::string& repeated, const std::string& current);

// What the main window stores of the player's base data.
struct StoredBaseData {
    char gender = '0';  // '1' male
    std::string nickname;
    int32_t head = 0;  // the raw stored index
};

// What the base-data page shows.
struct ShownBaseData {
    std::string genderText;  // "男" or "女"
    std::string nickname;
    int32_t head = 0;
};

struct ModifyInfoRequest {
    int head = 0;
    char gender = '0';
    std::string nickname;
    bool operator==(const ModifyInfoRequest&) const = default;
};

struct ModifyInfoOutcome {
    std::optional<std::string> notice;         // through the message box, OK only
    std::optional<ModifyInfoRequest> request;  // what is sent
};

// Masks filtered words in a text; true when it held one.
using WordFilterFn = std::function<bool(std::string& text)>;

// The base-data page's OK button. Without a filter (no main window) the nickname is not tested.
ModifyInfoOutcome CheckModifyInfo(const ShownBaseData& shown, const StoredBaseData& stored,
                                  const WordFilterFn& filter);

// The head a page shows for a stored index: its remainder by 4, with the stored value's sign.
int32_t ShownHeadOf(int32_t storedHead);
// "男" for '1', "女" for anything else.
std::string GenderText(char gender);
// The user number of a 64-bit user id (its low 32 bits) as decimal text.
std::string UserNumberText(int64_t userId);

// The cell of the member badge picture (3 columns by level, 2 rows by flag): nullopt for a level
// outside 0 to 2. The flag counts by its low byte.
struct BadgeCell {
    int column = 0;
    int row = 0;
    bool operator==(const BadgeCell&) const = default;
};
std::optional<BadgeCell> VipBadgeCell(int32_t level, int32_t flag);

// The account-safety page for an account: "<base>?username=<account percent-encoded>", the
// account's UTF-8 bytes encoded except letters, digits and "-._~". Empty when base is empty.
std::string UserSafeLink(const std::string& base, const std::string& account);
