// The authentication server's sign-up: MSGAUTHREGISTER makes an account that can then log in.
#include <algorithm>

#include "testing/peer/PlatformImpl.h"

namespace Peer {

namespace {
constexpr int kResultId = 2;  // MSGRESULT
constexpr int kRegisterId = 10020;
constexpr int kAccountTaken = 110010;
constexpr int kNicknameTaken = 110011;
}  // namespace

// Looks through the world's accounts first, then those made by Register, and gives null when
// neither has the name. The match is exact, case included.
const Account* CLocalPlatform::Impl::FindAccount(std::string_view account) const {
    if (const Account* found = m_world.FindAccount(account)) return found;
    for (const Account& a : m_registered) {
        if (a.account == account) return &a;
    }
    return nullptr;
}

// The same two steps by user number. Register gives out numbers that neither list holds, so an
// account made there is not hidden by one of the world.
const Account* CLocalPlatform::Impl::FindUser(int userNumber) const {
    if (const Account* found = m_world.FindUser(userNumber)) return found;
    for (const Account& a : m_registered) {
        if (a.userNumber == userNumber) return &a;
    }
    return nullptr;
}

void CLocalPlatform::Impl::Register(int conn, const DecodedBody& body) {
    const std::string& name = body.Text("account");
    const std::string& nickname = body.Text("nickname");
    auto nicknameTaken = [&nickname](const Account& a) { return a.nickname == nickname; };
    int result = 0;
    // The account name is tested before the nickname: if both are taken, the answer is 110010.
    if (FindAccount(name) != nullptr) {
        result = kAccountTaken;
    } else if (std::any_of(m_world.accounts.begin(), m_world.accounts.end(), nicknameTaken) ||
               std::any_of(m_registered.begin(), m_registered.end(), nicknameTaken)) {
        result = kNicknameTaken;
    }
    if (result == 0) {
        Account account;
        account.account = name;
        account.nickname = nickname;
        account.digest = body.Text("digest");
        account.gender = static_cast<char>(body.Int("gender"));
        account.head = static_cast<int>(body.Int("head"));
        // The new number is one above the highest in both lists: with 1001 and 1005 in the world
        // and 1006 registered, it is 1007; with no accounts at all it is 1. Leaving out either
        // list could give the same number twice.
        int last = 0;
        for (const Account& a : m_world.accounts) last = std::max(last, a.userNumber);
        for (const Account& a : m_registered) last = std::max(last, a.userNumber);
        account.userNumber = last + 1;
        m_registered.push_back(std::move(account));
    }
    Send(Server::kAuth, conn, kResultId, ResultBody(kRegisterId, result));
}

}  // namespace Peer
