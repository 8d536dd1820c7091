// The lobby server's profile of each account: the login password's digest, changed by 30 of kind
// 0, and the head, gender and nickname, changed by 11020. Each change is answered with MSGRESULT;
// a changed profile is followed by the new base record (21).
#include "testing/peer/PlatformImpl.h"

namespace Peer {

namespace {

constexpr int MSGRESULT_ID = 2;
constexpr int MSGPLAYERBASEINFO_ID = 21;
constexpr int MSGMODIFYPASSWORD_ID = 30;
constexpr int MSGLSMODIFYINFO_ID = 11020;

enum : int {
    kOk = 0,
    // The refusals of a password change come from ChangeLoginPassword, those of a nickname, gender
    // or head change from ModifyInfo; kWrongPassword is shared by both, for a secret that does not
    // match.
    kSamePassword = 100030,
    kWrongPassword = 100032,
    kBadPassword = 100034,
    kNicknameTaken = 110011,
    kBadNickname = 110013,
};

}  // namespace

// The live copy of an account's changeable fields, made from the account on the first call and
// kept under its user number. Later calls return the stored copy, so an edit to the Account itself
// no longer shows here.
CLocalPlatform::Impl::Profile& CLocalPlatform::Impl::ProfileOf(const Account& account) {
    auto found = m_profiles.find(account.userNumber);
    if (found == m_profiles.end()) {
        found = m_profiles
                    .emplace(account.userNumber, Profile{account.digest, account.nickname,
                                                         account.gender, account.head})
                    .first;
    }
    return found->second;
}

// Overwrites the four fields of the Account handed in with the live ones, so that a copy of an
// account can be brought up to date before it is sent.
void CLocalPlatform::Impl::ApplyProfile(Account& account) {
    const Profile& profile = ProfileOf(account);
    account.digest = profile.digest;
    account.nickname = profile.nickname;
    account.gender = profile.gender;
    account.head = profile.head;
}

// False means the message is of another kind, including a password change whose kind is not 0, and
// is left to the caller. True means it was dealt with here, even when it was dropped without an
// answer.
bool CLocalPlatform::Impl::AnswerProfile(int conn, const DecodedBody& body) {
    const bool password = body.id == MSGMODIFYPASSWORD_ID && body.Int("kind") == 0;
    if (!password && body.id != MSGLSMODIFYINFO_ID) return false;
    // Only the logged-in user, for himself; anything else is only journalled.
    const int user = Conns(Server::kLobby)[conn].user;
    const Account* account = m_world.FindUser(user);
    if (!account || body.Int("user") != user || body.Int("areaid") != m_world.areaId) return true;
    if (password) {
        const int result = ChangeLoginPassword(conn, *account, body);
        // The new digest travels back as the answer's text, as the lobby server sends it.
        Send(Server::kLobby, conn, MSGRESULT_ID,
             ResultBody(MSGMODIFYPASSWORD_ID, result, 0, 0, 0,
                        result == kOk ? ProfileOf(*account).digest : std::string()));
        return true;
    }
    const int result = ModifyInfo(conn, *account, body);
    // Read after ModifyInfo, so the answer below carries the values as stored and not as asked
    // for.
    const Profile& profile = ProfileOf(*account);
    if (result != kOk) {
        Send(Server::kLobby, conn, MSGRESULT_ID, ResultBody(MSGLSMODIFYINFO_ID, result));
        return true;
    }
    Send(Server::kLobby, conn, MSGRESULT_ID,
         ResultBody(MSGLSMODIFYINFO_ID, kOk, profile.head, profile.gender, 0, profile.nickname));
    Send(Server::kLobby, conn, MSGPLAYERBASEINFO_ID,
         PlayerBaseBody(m_world.areaId, Current(*account)));
    return true;
}

// The old digest is checked first, then the form of the new one, then whether it differs. The
// first failure gives the reason and nothing is stored: a wrong old digest gives 100032 even if
// the new one equals the present one.
int CLocalPlatform::Impl::ChangeLoginPassword(int conn, const Account& account,
                                              const DecodedBody& body) {
    Profile& profile = ProfileOf(account);
    if (!SecretOk(Server::kLobby, conn, body, "olddigest")) return kWrongPassword;
    const std::string& newDigest = body.Text("newdigest");
    if (!IsDigest(newDigest)) return kBadPassword;
    if (newDigest == profile.digest) return kSamePassword;
    profile.digest = newDigest;
    return kOk;
}

int CLocalPlatform::Impl::ModifyInfo(int conn, const Account& account, const DecodedBody& body) {
    if (!SecretOk(Server::kLobby, conn, body, "digest")) return kWrongPassword;
    const std::string& nickname = body.Text("nickname");
    if (nickname.empty()) return kBadNickname;
    for (const Account& other : m_world.accounts) {
        // Compared with the others' live nicknames, so a name given up by one user is free for the
        // next. The user's own entry is skipped, or he could not change his head or gender while
        // keeping his name.
        if (other.userNumber != account.userNumber && ProfileOf(other).nickname == nickname) {
            return kNicknameTaken;
        }
    }
    Profile& profile = ProfileOf(account);
    profile.nickname = nickname;
    profile.gender = static_cast<char>(body.Int("gender"));
    profile.head = static_cast<int>(body.Int("head"));
    return kOk;
}

}  // namespace Peer
