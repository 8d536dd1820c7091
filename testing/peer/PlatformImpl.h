// The inside of CLocalPlatform, shared by its source files: the sockets, the session and room
// state, and the answers of each server. Everything here runs on the platform's I/O thread,
// except the overrides map, which has a lock of its own.
#pragma once

#include <array>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/peer/AnswerBodies.h"
#include "testing/peer/FrameServer.h"
#include "testing/peer/LocalPlatform.h"

namespace Peer {

// A password digest as the lobby sends it: 32 upper-case hexadecimal digits.
bool IsDigest(const std::string& text);

// The platform's clock in seconds: the UTC+8 clock the lobby reads its times by (GetNowMs), so
// that a time written from it is as far off in the lobby as the platform meant.
int64_t PlatformNow();

class CLocalPlatform::Impl {
  public:
    explicit Impl(CLocalPlatform& owner);
    ~Impl();

    bool Start(const std::string& root);
    void Stop();
    Testing::CHttpHost* Host() { return m_host.get(); }
    // Before Start: the folder of the modules whose updates the host serves, and how long the
    // host waits before it answers each of their archives.
    void ServeModules(const std::string& folder, std::chrono::milliseconds pace) {
        m_modules = folder;
        m_modulePace = pace;
    }
    void SetOverride(Server server, int id, Override script);
    void ClearOverrides();
    void Post(std::function<void()> work);
    void SendFrame(Server server, int conn, const Frame& frame);
    void CloseConn(Server server, int conn);
    void ResetConn(Server server, int conn);
    std::vector<int> OpenConns(Server server);
    void SetRefusing(Server server, bool refusing);
    CFrameServer& Frames(Server server);

  private:
    // One server's socket, handing its events to the platform.
    class Socket : public CFrameServer::Handler {
      public:
        Socket(Impl& impl, Server server)
            : m_impl(impl), m_server(server), m_frames(impl.m_io, *this) {}
        CFrameServer& Frames() { return m_frames; }
        void OnOpen(int conn) override;
        void OnFrame(int conn, const Frame& frame) override;
        void OnBadStream(int conn, const std::string& why) override;
        void OnClosed(int conn) override;

      private:
        Impl& m_impl;
        Server m_server;
        CFrameServer m_frames;
    };

    // What a server knows of one connection.
    struct Conn {
        int user = 0;  // logged in there; 0 before
        int room = 0;  // game server: the room entered
        bool askedNetType = false;
        bool greeted = false;
    };

    // A player in a room: a bot, or a user on a game connection (conn >= 0).
    struct Occupant {
        RoomPlayer player;
        int conn = -1;
    };

    struct RoomState {
        const Room* info = nullptr;
        int id = 0;  // the room's id, or a match's (its info is then the match item)
        std::map<int, Occupant> players;  // by user number
    };

    // Dispatch of one received frame.
    void OnFrame(Server server, int conn, const Frame& frame);
    void Malformed(Server server, int conn, int id, const std::string& why);
    void JournalBody(Server server, int conn, const Frame& frame, const DecodedBody& body);
    // ok, bad or hidden for a secret field of a body received on conn.
    std::string Verdict(Server server, int conn, const DecodedBody& body, const BodyField& field);
    bool SecretOk(Server server, int conn, const DecodedBody& body, const char* field);
    const Account* AccountOf(Server server, int conn, const DecodedBody& body);
    void Answer(Server server, int conn, const DecodedBody& body);
    void OnConnClosed(Server server, int conn);

    void Send(Server server, int conn, int id, std::string body);
    std::map<int, Conn>& Conns(Server server) { return m_conns[static_cast<size_t>(server)]; }

    // Authentication, lobby and sign-up servers.
    void AnswerAuth(int conn, const DecodedBody& body);
    void AnswerLobby(int conn, const DecodedBody& body);
    void AnswerSignUp(int conn, const DecodedBody& body);
    void SendPlayerData(int conn, const Account& account, int mask);
    // True once a day for each account: its first ask for the base record that day.
    bool TakeDayFirstLogin(const Account& account);
    std::map<int, int64_t> m_firstLoginDays;  // user number -> the day of its first login

    // Sign-ups (PlatformRegister.cpp): accounts made by MSGAUTHREGISTER live beside the world's,
    // and the logins look in both.
    const Account* FindAccount(std::string_view account) const;
    const Account* FindUser(int userNumber) const;
    void Register(int conn, const DecodedBody& body);

    // The lobby server's bank (PlatformBank.cpp): carried and bank gold and the safe password of
    // every account, changed by deposits, take-outs, transfers and safe-password changes.
    struct Wallet {
        long long gold = 0;
        long long bank = 0;
        std::string safeDigest;  // empty: none
    };
    Wallet& WalletOf(const Account& account);
    // The account as its data go out now: its gold and its safe-password flag from the wallet.
    Account Current(const Account& account);
    void AnswerBank(int conn, const DecodedBody& body);
    // A take-out in a room: the same bank, answered on the room's game connection.
    void AnswerRoomBank(int conn, const DecodedBody& body);
    int BankInOut(int conn, const Account& account, const DecodedBody& body,
                  Server server = Server::kLobby);
    int BankTransfer(int conn, const Account& account, const DecodedBody& body);
    int ModifySafePassword(const Account& account, const DecodedBody& body);
    void SendValues(int conn, const Account& account, Server server = Server::kLobby);

    // The lobby server's profiles (PlatformProfile.cpp): the login digest, head, gender and
    // nickname of every account, changed by login-password (30, kind 0) and profile (11020)
    // changes. AnswerProfile is false for other messages.
    struct Profile {
        std::string digest;
        std::string nickname;
        char gender = '1';
        int head = 0;
    };
    Profile& ProfileOf(const Account& account);
    void ApplyProfile(Account& account);
    bool AnswerProfile(int conn, const DecodedBody& body);
    int ChangeLoginPassword(int conn, const Account& account, const DecodedBody& body);
    int ModifyInfo(int conn, const Account& account, const DecodedBody& body);

    // The lobby server's machine binding (PlatformMachine.cpp): 11030 binds an account to the
    // sender's MAC text or releases it; the base record then carries flag 0x100. AnswerMachine
    // is false for other messages.
    bool AnswerMachine(int conn, const DecodedBody& body);
    std::map<int, std::string> m_boundMacs;  // user number -> MAC text
    // The sign-up server's matches (PlatformMatch.cpp): the match lists, with the matches each
    // user signed up for, and sign-ups and withdrawals.
    void SendMatchList(int conn, int itemId);
    void AnswerMatchIO(int conn, const DecodedBody& body);
    std::map<int, std::set<int>> m_signUps;  // user number -> match ids

    // The lobby server's services (PlatformServices.cpp): each user's items, ingots, mails and
    // tasks as they change, and what he claimed. AnswerServices is false for other messages.
    struct Holdings {
        int ingot = 0;
        std::vector<ItemEntry> items;
        std::vector<MailEntry> mails;
        std::vector<TaskEntry> tasks;
        std::set<int> claimed;  // mails whose attachments were taken
        int allowanceClaims = 0;
        bool giftTaken = false;
        size_t spins = 0;
    };
    Holdings& HoldingsOf(const Account& account);
    void ApplyHoldings(Account& account);
    bool AnswerServices(int conn, const DecodedBody& body);
    // Adds count (taken when negative) of an item and tells the lobby (MSGREFRESHPLAYERITEM).
    void ChangeItem(int conn, const Account& account, int item, int count);
    int ItemCount(const Account& account, int item);
    void MarkMail(int conn, const Account& account, const DecodedBody& body);
    void BuyGoods(int conn, const Account& account, const DecodedBody& body);
    void TaskAct(int conn, const Account& account, const DecodedBody& body);
    void ClaimAllowance(int conn, const Account& account);
    void ClaimGiftBag(int conn, const Account& account);
    void UseCard(int conn, const DecodedBody& body);
    void SpinWheel(int conn, const Account& account);
    // Item uses (PlatformItems.cpp). TakeItem takes count of an item for a use: 0, or the
    // reason it cannot (none owned, too few).
    int TakeItem(const Account& account, int item, int count);
    void UseLobbyItem(int conn, const Account& account, const DecodedBody& body);
    void UseRoomItem(int conn, const DecodedBody& body);
    // A horn line (chat kinds 3 and 4) takes one horn from its sender and tells him; false when
    // he has none. Other lines take nothing.
    bool TakeHorn(int conn, const Occupant& sender, int kind);
    std::map<int, Holdings> m_holdings;  // user number -> holdings
    std::set<std::string> m_usedCards;   // digests of the cards taken

    // Game server.
    void AnswerGame(int conn, const DecodedBody& body);
    void EnterRoom(int conn, const DecodedBody& body);
    void SendRoomData(int conn, const DecodedBody& body);
    void ChangeSeat(int conn, const DecodedBody& body);
    // Seats who at a chair, or as a watcher, and tells the room.
    void TakeSeat(RoomState& room, Occupant& who, int table, int seat, bool watch);
    // A table as a quick join sees it, without the player who would leave it for another.
    struct TableLook {
        int seated = 0;     // players on its chairs
        int freeSeat = -1;  // the first chair nobody holds; -1 when it is full
        bool playing = false;
    };
    TableLook LookAtTable(const RoomState& room, int table, const Occupant* leaving) const;
    void QuickJoin(int conn, const DecodedBody& body);
    void SetReady(int conn, const DecodedBody& body);
    void LeaveRoom(int conn);
    // A kick (2) from the table or an invitation (3) handed to its target (PlatformActs.cpp).
    void PlayerAct(int conn, const DecodedBody& body);
    void EchoChat(int conn, const DecodedBody& body);
    void StartTableIfReady(RoomState& room, int table);
    void StandUp(RoomState& room, Occupant& who);
    RoomState* RoomOf(int conn, Occupant** who);
    void Broadcast(const RoomState& room, int id, const std::string& body);
    void BroadcastGameInfo(const RoomState& room, const Occupant& who);

    CLocalPlatform& m_owner;
    const World& m_world;
    CJournal& m_journal;
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::thread m_thread;
    std::unique_ptr<Testing::CHttpHost> m_host;
    std::string m_ownRoot;  // a temporary root of the platform's own, removed by Stop
    std::string m_modules;
    std::chrono::milliseconds m_modulePace{0};
    std::vector<std::unique_ptr<Socket>> m_sockets;  // auth, lobby, sign-up, game
    std::array<std::map<int, Conn>, 5> m_conns;
    std::map<int, std::string> m_tokens;  // user number -> session token
    std::map<int, RoomState> m_rooms;     // room id -> state
    std::map<int, Wallet> m_wallets;      // user number -> bank
    std::map<int, Profile> m_profiles;    // user number -> profile
    std::deque<Account> m_registered;     // signed up here; a deque keeps the pointers valid
    std::mt19937 m_random;
    std::atomic<int> m_httpRequests{0};  // counted on the host's thread

    std::mutex m_overrideMutex;
    std::map<std::pair<Server, int>, Override> m_overrides;
};

}  // namespace Peer
