// The lobby server's bank: deposits and take-outs (31), transfers (11053) and safe-password
// changes (30, kind 1), each answered with MSGRESULT and then the player's fresh values (22);
// and take-outs in a room (31 on a game connection), answered there the same way.
#include <climits>

#include "testing/peer/PlatformImpl.h"

namespace Peer {

namespace {

constexpr int MSGRESULT_ID = 2;
constexpr int MSGPLAYERVALUE_ID = 22;
constexpr int MSGMODIFYPASSWORD_ID = 30;
constexpr int MSGBANKINOUT_ID = 31;
constexpr int MSGBANKTRANSFER_ID = 11053;
// Current sets or clears this bit from the wallet, so it says whether the account has a safe
// password at this moment.
constexpr int kHasSafePasswordFlag = 0x2;

// The results the lobby knows for these requests.
enum : int {
    kOk = 0,
    kDataFailed = 100001,
    kUnknownUser = 100006,
    kBadDigest = 100007,
    kSamePassword = 100030,
    kWrongPassword = 100032,
    kNoSafePassword = 100033,
    kBadPassword = 100034,
    kAboveLimit = 100040,
    // Also answers an amount of zero or less in BankInOut.
    kBelowLimit = 100041,
    // Means too little carried gold for a deposit, or too little bank gold for a take-out or
    // transfer, including a balance under the transfer's least one.
    kTooLittle = 100042,
};

}  // namespace

// Lower-case digits are refused. Digests are compared as plain text in ModifySafePassword, so one
// secret must have one spelling.
bool IsDigest(const std::string& text) {
    if (text.size() != 32) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// The first call for an account copies its gold, bank and digest from the account; from then on
// the wallet is what counts and the account's own values are not read again. Map references
// survive later insertions, which BankTransfer relies on when it holds two wallets at once.
CLocalPlatform::Impl::Wallet& CLocalPlatform::Impl::WalletOf(const Account& account) {
    auto found = m_wallets.find(account.userNumber);
    if (found == m_wallets.end()) {
        found =
            m_wallets
                .emplace(account.userNumber, Wallet{account.gold, account.bank, account.safeDigest})
                .first;
    }
    return found->second;
}

// Works on a copy, so the stored account keeps its starting values. The profile and holdings go in
// first, then the wallet's gold, bank and password state.
Account CLocalPlatform::Impl::Current(const Account& account) {
    Account now = account;
    ApplyProfile(now);
    ApplyHoldings(now);
    const Wallet& wallet = WalletOf(account);
    // A wallet never leaves the int32 range (the answers refuse what would).
    now.gold = static_cast<int>(wallet.gold);
    now.bank = static_cast<int>(wallet.bank);
    now.safeDigest = wallet.safeDigest;
    // Only the one bit changes: flags 0x1 become 0x3 with a digest stored, and 0x3 become 0x1
    // without one.
    now.flags = wallet.safeDigest.empty() ? account.flags & ~kHasSafePasswordFlag
                                          : account.flags | kHasSafePasswordFlag;
    // Must follow the assignment above, which rebuilds the flags and would drop this bit.
    if (m_boundMacs.count(account.userNumber) != 0) now.flags |= 0x100;
    return now;
}

// The ingots come from the holdings, the gold and bank from the wallet, in slots 1 to 3; the other
// slots go out as zero. Call it after the change, since it reads the state at the time of the
// call.
void CLocalPlatform::Impl::SendValues(int conn, const Account& account, Server server) {
    const Account now = Current(account);
    const int values[7] = {0, now.ingot, now.gold, now.bank, 0, 0, 0};
    Send(server, conn, MSGPLAYERVALUE_ID, PlayerValueBody(m_world.areaId, now.userNumber, values));
}

void CLocalPlatform::Impl::AnswerBank(int conn, const DecodedBody& body) {
    if (body.id != MSGBANKINOUT_ID && body.id != MSGBANKTRANSFER_ID &&
        body.id != MSGMODIFYPASSWORD_ID) {
        return;
    }
    // Only the logged-in user, for himself; anything else is only journalled.
    const int user = Conns(Server::kLobby)[conn].user;
    const Account* account = m_world.FindUser(user);
    if (!account || body.Int("user") != user || body.Int("areaid") != m_world.areaId) return;
    std::string answer;
    if (body.id == MSGBANKINOUT_ID) {
        // BankInOut runs while the arguments are built, so the wallet has already changed, or the
        // refusal is known, before anything is sent.
        answer = ResultBody(MSGBANKINOUT_ID, BankInOut(conn, *account, body),
                            static_cast<int>(body.Int("direction")),
                            static_cast<int>(body.Int("amount")));
    } else if (body.id == MSGBANKTRANSFER_ID) {
        answer = ResultBody(MSGBANKTRANSFER_ID, BankTransfer(conn, *account, body),
                            static_cast<int>(body.Int("amount")),
                            static_cast<int>(body.Int("targetuser")));
    } else {
        // The login password's change is not this server's yet.
        if (body.Int("kind") != 1) return;
        answer = ResultBody(MSGMODIFYPASSWORD_ID, ModifySafePassword(*account, body), 1);
    }
    Send(Server::kLobby, conn, MSGRESULT_ID, std::move(answer));
    // Sent after a refusal too, which then repeats the unchanged values.
    SendValues(conn, *account);
}

// The direction is checked here, so BankInOut never makes a deposit for a room. Passing kGame
// makes the digest be checked for the game connection it came on.
void CLocalPlatform::Impl::AnswerRoomBank(int conn, const DecodedBody& body) {
    // Only a take-out by the user who entered the room on this connection.
    const int user = Conns(Server::kGame)[conn].user;
    const Account* account = m_world.FindUser(user);
    if (!account || body.Int("user") != user || body.Int("areaid") != m_world.areaId ||
        body.Int("direction") != 1) {
        return;
    }
    Send(Server::kGame, conn, MSGRESULT_ID,
         ResultBody(MSGBANKINOUT_ID, BankInOut(conn, *account, body, Server::kGame), 1,
                    static_cast<int>(body.Int("amount"))));
    SendValues(conn, *account, Server::kGame);
}

// Direction 0 deposits and needs no password; direction 1 takes out and needs the safe password.
// Every check comes before the two assignments, so a refusal leaves the wallet as it was.
int CLocalPlatform::Impl::BankInOut(int conn, const Account& account, const DecodedBody& body,
                                    Server server) {
    Wallet& wallet = WalletOf(account);
    const long long amount = body.Int("amount");
    const long long direction = body.Int("direction");
    if (amount <= 0) return kBelowLimit;
    if (direction == 0) {
        if (amount > wallet.gold) return kTooLittle;
        // The sum is made in long long, so it can pass the int range and be caught: a bank of
        // 2147483000 plus 1000 gives 2147484000, above INT_MAX (2147483647), and is refused.
        if (wallet.bank + amount > INT_MAX) return kAboveLimit;
        wallet.gold -= amount;
        wallet.bank += amount;
        return kOk;
    }
    if (direction != 1) return kDataFailed;
    if (wallet.safeDigest.empty()) return kNoSafePassword;
    if (!SecretOk(server, conn, body, "digest")) return kBadDigest;
    if (amount > wallet.bank) return kTooLittle;
    if (wallet.gold + amount > INT_MAX) return kAboveLimit;
    wallet.bank -= amount;
    wallet.gold += amount;
    return kOk;
}

// Moves gold from bank to bank; carried gold is not touched. Only the sender's connection is
// answered, by AnswerBank.
int CLocalPlatform::Impl::BankTransfer(int conn, const Account& account, const DecodedBody& body) {
    Wallet& wallet = WalletOf(account);
    const Account* target = m_world.FindUser(static_cast<int>(body.Int("targetuser")));
    if (!target || target == &account || body.Int("targetarea") != m_world.areaId) {
        return kUnknownUser;
    }
    if (wallet.safeDigest.empty()) return kNoSafePassword;
    if (!SecretOk(Server::kLobby, conn, body, "digest")) return kBadDigest;
    const int* limits = m_world.bankTransfer;  // least balance, largest, smallest
    const long long amount = body.Int("amount");
    if (amount < limits[2]) return kBelowLimit;
    if (amount > limits[1]) return kAboveLimit;
    // The least balance is tested before the transfer, not after it. With limits {1000, 5000,
    // 100}, a bank of 1200 may send 300 and keep 900, but a bank of 999 may not send even 100.
    if (amount > wallet.bank || wallet.bank < limits[0]) return kTooLittle;
    Wallet& receiver = WalletOf(*target);
    // The receiver's ceiling is checked before either wallet changes, so gold cannot leave one
    // side without reaching the other.
    if (receiver.bank + amount > INT_MAX) return kAboveLimit;
    wallet.bank -= amount;
    receiver.bank += amount;
    return kOk;
}

// The old digest is judged before the new one, so a wrong old password is reported even when the
// new one is malformed too.
int CLocalPlatform::Impl::ModifySafePassword(const Account& account, const DecodedBody& body) {
    Wallet& wallet = WalletOf(account);
    const std::string& oldDigest = body.Text("olddigest");
    const std::string& newDigest = body.Text("newdigest");
    // A first safe password comes with an empty old one; a change with the right old one.
    if (wallet.safeDigest.empty()) {
        if (!oldDigest.empty()) return kNoSafePassword;
    } else if (oldDigest != wallet.safeDigest) {
        return kWrongPassword;
    }
    if (!IsDigest(newDigest)) return kBadPassword;
    if (newDigest == wallet.safeDigest) return kSamePassword;
    wallet.safeDigest = newDigest;
    return kOk;
}

}  // namespace Peer
