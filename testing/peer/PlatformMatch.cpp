// The sign-up server of the local platform: match lists and sign-ups, each change followed by
// the match's sign-up count.
#include "testing/peer/PlatformImpl.h"

namespace Peer {

namespace {
constexpr int MSGSSMATCHLIST_ID = 12020;
constexpr int MSGSSRESMATCHIO_ID = 12041;
constexpr int MSGSSSIGNUPNUMBER_ID = 12035;
}  // namespace

void CLocalPlatform::Impl::SendMatchList(int conn, int itemId) {
    const Room* room = m_world.FindMatchItem(itemId);
    std::vector<MatchEntry> matches = room ? room->matches : std::vector<MatchEntry>{};
    const std::set<int>& mine = m_signUps[Conns(Server::kSignUp)[conn].user];
    for (MatchEntry& m : matches) m.signedUp = m.signedUp || mine.count(m.roomId) != 0;
    Send(Server::kSignUp, conn, MSGSSMATCHLIST_ID, MatchListBody(itemId, matches));
}

// A sign-up of a match that is open, or a withdrawal of one the user signed up for.
void CLocalPlatform::Impl::AnswerMatchIO(int conn, const DecodedBody& body) {
    const int itemId = static_cast<int>(body.Int("matchid"));
    const int matchId = static_cast<int>(body.Int("roomid"));
    const int signUp = body.Int("signup") != 0 ? 1 : 0;
    std::set<int>& mine = m_signUps[Conns(Server::kSignUp)[conn].user];
    const Room* item = m_world.FindMatchItem(itemId);
    const MatchEntry* match = nullptr;
    if (item) {
        for (const MatchEntry& m : item->matches) {
            if (m.roomId == matchId) match = &m;
        }
    }
    int result = 0;
    if (!match) {
        result = 113005;  // no such match
    } else if (signUp) {
        if (mine.count(matchId)) {
            result = 112101;  // signed up already
        } else if (match->status != 1) {
            result = 112103;  // the sign-up has ended
        } else {
            mine.insert(matchId);
        }
    } else if (!mine.erase(matchId)) {
        result = 112111;  // not signed up
    }
    Send(Server::kSignUp, conn, MSGSSRESMATCHIO_ID,
         MatchIOResultBody(itemId, matchId, signUp, result));
    if (result != 0) return;
    // The match's new count: the world's sign-ups and the users signed up here.
    int number = match->signups;
    for (const auto& [user, matches] : m_signUps)
        number += static_cast<int>(matches.count(matchId));
    Send(Server::kSignUp, conn, MSGSSSIGNUPNUMBER_ID,
         SignUpNumberBody({SignUpCount{itemId, matchId, number}}));
}

}  // namespace Peer
