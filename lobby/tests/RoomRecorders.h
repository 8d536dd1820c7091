// Recording stand-ins of the room's windows and of the main window's side, for the room-state
// tests: every call becomes one line of a shared journal, in call order.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lobby/RoomState.h"
#include "room/GameModule.h"
#include "room/RoomViews.h"

namespace RoomTest {

using Journal = std::vector<std::string>;

// Splits a 64-bit player id into its upper and lower 32 bits: (3 << 32) | 1001 prints as "3:1001".
// Both halves are printed signed, so the id -1 becomes "-1:-1".
inline std::string Id(int64_t id) {
    return std::to_string(static_cast<int32_t>(id >> 32)) + ":" +
           std::to_string(static_cast<int32_t>(id & 0xFFFFFFFF));
}

// Counts lines equal to the given one as a whole, recorder prefix and arguments included; a part
// of a line matches nothing.
inline int Count(const Journal& journal, const std::string& line) {
    return static_cast<int>(std::count(journal.begin(), journal.end(), line));
}
inline int CountPrefix(const Journal& journal, const std::string& prefix) {
    int n = 0;
    // rfind with position 0 tests the start of the line alone. An unfinished number matches longer
    // ones too: "panel SetPlayerRow 3:100" also counts the line for 3:1001. An empty prefix counts
    // every line.
    for (const std::string& line : journal) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}
// Index of the first line, or -1.
inline int IndexOf(const Journal& journal, const std::string& line) {
    // Comparing two indices checks the order of calls. Check for -1 first, since a line that was
    // never written would otherwise seem to come before all the others.
    const auto it = std::find(journal.begin(), journal.end(), line);
    return it == journal.end() ? -1 : static_cast<int>(it - journal.begin());
}

// Stands in for the game module of one room and writes its lines under "module <room>". Overrides
// with an empty body leave no trace, so a test can't tell from the journal whether they were
// called. The journal is held by reference and has to outlive the recorder.
class ModuleRecorder : public IGameWnd {
  public:
    explicit ModuleRecorder(Journal& j, int room) : m_j(j), m_p("module " + std::to_string(room)) {}
    ~ModuleRecorder() override = default;
    void Init(int64_t, RoomInfo, int32_t) override {}
    void EnterTable(int32_t t, int32_t s, bool w) override {
        Log("EnterTable " + std::to_string(t) + " " + std::to_string(s) + " " + (w ? "1" : "0"));
    }
    void SetTableMultiple(IntQuad q) override {
        Log("SetTableMultiple " + std::to_string(q.value[0]) + " " + std::to_string(q.value[1]) +
            " " + std::to_string(q.value[2]) + " " + std::to_string(q.value[3]));
    }
    void ResetTable() override { Log("ResetTable"); }
    void SetRect(Rect) override {}
    void OnServerNotify() override { Log("OnServerNotify"); }
    void OnGameMsg(int32_t length, const char*) override {
        Log("OnGameMsg " + std::to_string(length));
    }
    // Packs area and number into one id so that Id prints them like the ids other calls receive.
    // The area is widened to 64 bits before the shift, as shifting a 32-bit value by 32 places is
    // undefined.
    void PlayerJoinGame(RoomPlayerInfo p) override {
        Log("PlayerJoinGame " + Id(static_cast<int64_t>(p.areaId) << 32 | p.userNumber));
    }
    void PlayerLeaveGame(int64_t id) override { Log("PlayerLeaveGame " + Id(id)); }
    void SetPlayerReady(int64_t, bool) override {}
    void UpdatePlayer(RoomPlayerInfo p) override {
        Log("UpdatePlayer " + Id(static_cast<int64_t>(p.areaId) << 32 | p.userNumber));
    }
    // Writes the length, then the pairs in ascending key order, because the map is sorted: length
    // 8 with 2=b and 1=a gives "OnGameResult 8 1=a 2=b". The bytes themselves are not recorded.
    void OnGameResult(std::map<int32_t, std::string> values, int32_t length,
                      const uint8_t*) override {
        std::string line = "OnGameResult " + std::to_string(length);
        for (const auto& [k, v] : values) line += " " + std::to_string(k) + "=" + v;
        Log(line);
    }
    void OnMatchStart(int32_t a, int32_t b) override {
        Log("OnMatchStart " + std::to_string(a) + " " + std::to_string(b));
    }
    // Of the whole room info just the sign-up count reaches the journal; a change in another field
    // shows as the same line again.
    void UpdateRoomInfo(RoomInfo room) override {
        Log("UpdateRoomInfo " + std::to_string(room.signups));
    }
    void OnChatMsg(int32_t, std::string) override {}
    void OnMatchData(MatchDataInfo) override { Log("OnMatchData"); }
    void OnMatchStep(MatchStepInfo) override { Log("OnMatchStep"); }
    void OnMatchAward(MatchAwardInfo) override { Log("OnMatchAward"); }
    void OnPropUsed(int64_t from, int64_t to, int32_t prop) override {
        Log("OnPropUsed " + Id(from) + " " + Id(to) + " " + std::to_string(prop));
    }
    // Answers with an empty text and, unlike most calls here, writes no line.
    std::string GetLeaveConfirmText() override { return {}; }
    void OnSystemLoot() override { Log("OnSystemLoot"); }

  private:
    // Puts the recorder's name in front, as in "module 5 ResetTable", so that lines of several
    // rooms stay apart in the one shared journal.
    void Log(const std::string& s) { m_j.push_back(m_p + " " + s); }
    Journal& m_j;
    std::string m_p;
};

// Stands in for a room's game window and owns the module recorder inside it. Both write to the
// same journal, so the order of calls between window and module can be checked as well.
class GameViewRecorder : public IGameView {
  public:
    GameViewRecorder(Journal& j, int room, bool withModule, std::string skin)
        : m_j(j), m_p("game " + std::to_string(room)), m_skin(std::move(skin)) {
        // Without a module the pointer stays null and GameWnd returns null, which lets a test
        // drive the room state for a window whose module is not there.
        if (withModule) m_module = std::make_unique<ModuleRecorder>(j, room);
    }
    // Makes the end of the window visible as a journal line. The journal therefore has to be alive
    // still when the last view goes, or this writes to a destroyed vector.
    ~GameViewRecorder() override { Log("destroyed"); }
    // The view keeps ownership; the pointer is valid as long as the view lives.
    IGameWnd* GameWnd() const override { return m_module.get(); }
    void PlayerJoinGame(const RoomPlayerInfo& p) override { Log("PlayerJoinGame " + IdOf(p)); }
    void PlayerLeaveGame(int64_t id) override { Log("PlayerLeaveGame " + Id(id)); }
    void UpdatePlayer(const RoomPlayerInfo& p) override { Log("UpdatePlayer " + IdOf(p)); }
    void AddPlayerRow(const RoomPlayerInfo& p) override { Log("AddPlayerRow " + IdOf(p)); }
    void RemovePlayerRow(int64_t id) override { Log("RemovePlayerRow " + Id(id)); }
    void ClearPlayerRows() override { Log("ClearPlayerRows"); }
    void ClearChatText() override { Log("ClearChatText"); }
    void OnChatMsg(int kind, const std::string& name, int number, const std::string& text,
                   int64_t senderId, int64_t secondId) override {
        Log("OnChatMsg " + std::to_string(kind) + " " + name + " " + std::to_string(number) + " " +
            text + " " + Id(senderId) + " " + Id(secondId));
    }
    void AddColoredLine(int channel, const std::string& text) override {
        Log("AddColoredLine " + std::to_string(channel) + " " + text);
    }
    void SetMatchPanel(const std::string& title, const std::array<std::string, 3>& l) override {
        Log("SetMatchPanel " + title + "|" + l[0] + "|" + l[1] + "|" + l[2]);
    }
    void ShowGameWindow() override { Log("show"); }
    void HideGameWindow() override { Log("hide"); }
    void StopMusicGroup() override { Log("StopMusicGroup"); }
    void ShowBank(bool show) override { Log(std::string("ShowBank ") + (show ? "1" : "0")); }
    void PlaySound(const std::string& file) override { Log("PlaySound " + file); }
    std::string SkinFolder() const override { return m_skin; }

  private:
    // Prints area and number straight from the player and gives the same form as Id, so a line
    // about player 3:1001 reads alike whether the call brought a player or an id.
    static std::string IdOf(const RoomPlayerInfo& p) {
        return std::to_string(p.areaId) + ":" + std::to_string(p.userNumber);
    }
    void Log(const std::string& s) { m_j.push_back(m_p + " " + s); }
    Journal& m_j;
    std::string m_p;
    std::string m_skin;
    std::unique_ptr<ModuleRecorder> m_module;
};

// Hands out game view recorders that share the factory's journal. The caller owns each view, and
// the factory keeps no list of them.
class GameViewFactoryRecorder : public IGameViewFactory {
  public:
    explicit GameViewFactoryRecorder(Journal& j) : m_j(j) {}
    std::unique_ptr<IGameView> CreateGameView(const RoomInfo& room, const std::string& skin,
                                              const std::string& title) override {
        // Written before the view is built, so the "create" line stands ahead of whatever the new
        // view records.
        m_j.push_back("create " + std::to_string(room.roomid) + " " + skin + " " + title);
        return std::make_unique<GameViewRecorder>(m_j, room.roomid, withModule, skin);
    }
    // Read at each creation: a change affects views created afterwards, while existing ones keep
    // the module they have or lack.
    bool withModule = true;

  private:
    Journal& m_j;
};

// Stands in for the field of tables. Its answers come from the public members, which a test sets
// beforehand; the recorded calls don't change them.
class TableFieldRecorder : public ITableField {
  public:
    explicit TableFieldRecorder(Journal& j) : m_j(j) {}
    int TableCount() const override { return tables; }
    // A table outside 0 to tables - 1 has no seats: with the defaults, table 9 answers 4 and table
    // 10 answers 0.
    int SeatCount(int table) const override { return table >= 0 && table < tables ? seats : 0; }
    void SeatPlayer(int64_t id, const std::string& nick, int head, bool vip, int status,
                    bool redraw, int table, int seat) override {
        m_j.push_back("field SeatPlayer " + Id(id) + " " + nick + " " + std::to_string(head) + " " +
                      (vip ? "1" : "0") + " " + std::to_string(status) + " " +
                      (redraw ? "1" : "0") + " " + std::to_string(table) + " " +
                      std::to_string(seat));
    }
    void RemovePlayer(int64_t id) override { m_j.push_back("field RemovePlayer " + Id(id)); }
    // Records the request without touching lockedTable, so IsTableLocked goes on answering what
    // the test has set.
    void SetTableLocked(int t, bool locked, bool redraw) override {
        m_j.push_back("field SetTableLocked " + std::to_string(t) + " " + (locked ? "1" : "0") +
                      " " + (redraw ? "1" : "0"));
    }
    // The check for t >= 0 is needed because lockedTable is -1 when no table is locked; without it
    // a question about table -1 would be answered with true.
    bool IsTableLocked(int t) const override { return t >= 0 && t == lockedTable; }
    // The last flag is left out of the line, here and in SetTableStake, whereas SeatPlayer and
    // SetTableLocked write their redraw flag.
    void SetTableName(int t, const std::string& name, bool) override {
        m_j.push_back("field SetTableName " + std::to_string(t) + " " + name);
    }
    void SetTableStake(int t, const std::string& label, bool) override {
        m_j.push_back("field SetTableStake " + std::to_string(t) + " " + label);
    }
    void SetTableStatus(int t, int status) override {
        m_j.push_back("field SetTableStatus " + std::to_string(t) + " " + std::to_string(status));
    }
    void DrawTable(int t) override { m_j.push_back("field DrawTable " + std::to_string(t)); }
    void RebuildField() override { m_j.push_back("field RebuildField"); }
    void SetTablesLoaded() override { m_j.push_back("field SetTablesLoaded"); }
    int tables = 10;
    int seats = 4;
    int lockedTable = -1;

  private:
    Journal& m_j;
};

// Records its calls and also keeps the room id and player rows they leave behind, so a test can
// check the final content as well as the way to it.
class SidePanelRecorder : public IRoomSidePanel {
  public:
    explicit SidePanelRecorder(Journal& j) : m_j(j) {}
    // The id is stored as well as recorded, because RoomId has to give it back to the code under
    // test.
    void SetRoomId(int id) override {
        room = id;
        m_j.push_back("panel SetRoomId " + std::to_string(id));
    }
    int RoomId() const override { return room; }
    void ShowPanel() override { m_j.push_back("panel show"); }
    void HidePanel() override { m_j.push_back("panel hide"); }
    // Only the id goes into the journal; the column texts are found in rows. A second call for the
    // same player replaces the texts and adds another line.
    void SetPlayerRow(int64_t id, const std::vector<std::string>& texts) override {
        rows[id] = texts;
        m_j.push_back("panel SetPlayerRow " + Id(id));
    }
    // Removing a player who has no row leaves rows as it is but is still recorded.
    void RemovePlayerRow(int64_t id) override {
        rows.erase(id);
        m_j.push_back("panel RemovePlayerRow " + Id(id));
    }
    void ClearPlayers() override {
        rows.clear();
        m_j.push_back("panel ClearPlayers");
    }
    void RepaintPlayers() override { m_j.push_back("panel RepaintPlayers"); }
    bool HasChatView() const override { return chatView; }
    // The colour is not recorded, so a test on chat lines can't tell two colours apart; the cast
    // keeps the compiler from warning about the unused parameter.
    void AppendChat(const std::string& text, COLORREF colour) override {
        (void)colour;
        m_j.push_back("panel AppendChat " + text);
    }
    void ClearChat() override { m_j.push_back("panel ClearChat"); }
    int room = 0;
    bool chatView = true;
    std::map<int64_t, std::vector<std::string>> rows;

  private:
    Journal& m_j;
};

// Stands in for the main window's pages and remembers the page last shown, so that code asking for
// the current page sees the effect of its own ShowPage.
class RoomPagesRecorder : public IRoomPages {
  public:
    explicit RoomPagesRecorder(Journal& j) : m_j(j) {}
    void ShowPage(int p, const GameClassInfo&, const RoomInfo& room) override {
        page = p;
        m_j.push_back("pages ShowPage " + std::to_string(p) + " " + std::to_string(room.roomid));
    }
    int CurrentPage() const override { return page; }
    bool HasMatchList() const override { return matchList; }
    void LoadMatches() override { m_j.push_back("pages LoadMatches"); }
    void RefreshStatus() override { m_j.push_back("pages RefreshStatus"); }
    // The page CurrentPage reports until the first ShowPage; a test that starts elsewhere sets it
    // directly.
    int page = 1;
    bool matchList = true;

  private:
    Journal& m_j;
};

// Stands in for the lobby's own panels. Web panels are reported as present in every case, while
// the notice line and the bag can be switched off by a test to take the path without them.
class LobbyPanelsRecorder : public ILobbyPanels {
  public:
    explicit LobbyPanelsRecorder(Journal& j) : m_j(j) {}
    bool HasWebPanels() const override { return true; }
    void ShowWebPanels(bool show) override {
        m_j.push_back(std::string("lobby ShowWebPanels ") + (show ? "1" : "0"));
    }
    void ResetChatLine() override { m_j.push_back("lobby ResetChatLine"); }
    bool HasNoticeLine() const override { return noticeLine; }
    void SetNoticeOnce(const std::string& text) override {
        m_j.push_back("lobby SetNoticeOnce " + text);
    }
    bool HasBag() const override { return bag; }
    void AddProp(int item, int count) override {
        m_j.push_back("lobby AddProp " + std::to_string(item) + " " + std::to_string(count));
    }
    void SubProp(int item, int count) override {
        m_j.push_back("lobby SubProp " + std::to_string(item) + " " + std::to_string(count));
    }
    bool noticeLine = true;
    bool bag = true;

  private:
    Journal& m_j;
};

// Stands in for the main window as the room state sees it. Requests are recorded and go no
// further: no server answers, so a test feeds in the answers itself.
class HostRecorder : public IRoomHost {
  public:
    explicit HostRecorder(Journal& j) : m_j(j) {}
    int64_t UserId() const override { return userId; }
    int BankGold() const override { return bankGold; }
    // Leaves bankGold alone; BankGold keeps returning the test's number whatever is set here.
    void SetOwnGold(int gold, int value5) override {
        m_j.push_back("host SetOwnGold " + std::to_string(gold) + " " + std::to_string(value5));
    }
    // By the numbers the box is asked with.
    void ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons, const std::string& text,
                    int param, const std::string& extra) override {
        // The extra text is appended only when there is one, so a line without it ends at the
        // number of param. An empty text leaves two blanks in a row between the buttons and param,
        // which an expected line has to repeat.
        m_j.push_back("box " + std::to_string(static_cast<int>(code)) + " " + std::to_string(face) +
                      " " + std::to_string(static_cast<int>(buttons)) + " " + text + " " +
                      std::to_string(param) + (extra.empty() ? "" : " " + extra));
    }
    bool FilterWords(std::string& text) override {
        bool masked = false;
        // Replaces each find of the one configured word with a single star, whatever its length:
        // with word "bad", "a bad bad" becomes "a * *" and the result is true. An empty word is
        // found at position 0 of any text, so the test for it keeps the loop from running at all.
        for (size_t at = text.find(word); !word.empty() && at != std::string::npos;
             at = text.find(word)) {
            text.replace(at, word.size(), "*");
            masked = true;
        }
        return masked;
    }
    void RequestPlayerAct(int roomId, int action, int64_t target) override {
        m_j.push_back("host RequestPlayerAct " + std::to_string(roomId) + " " +
                      std::to_string(action) + " " + Id(target));
    }
    void RequestMatchIO(int roomId, bool signUp) override {
        m_j.push_back("host RequestMatchIO " + std::to_string(roomId) + " " + (signUp ? "1" : "0"));
    }
    // Records the room alone; the settings sent with it are not in the line.
    void RequestRoomSet(int roomId, const RoomSetInfo&) override {
        m_j.push_back("host RequestRoomSet " + std::to_string(roomId));
    }
    void RequestGetDate(int roomId, int msgId) override {
        m_j.push_back("host RequestGetDate " + std::to_string(roomId) + " " +
                      std::to_string(msgId));
    }
    // The presence of the key decides and the mapped bool is not looked at: an entry with false
    // still counts as a client.
    bool HasGameClient(int roomId) const override { return clients.count(roomId) != 0; }
    void CloseGameClient(int roomId) override {
        // The client is gone for HasGameClient from here on. Closing a room without a client
        // changes nothing in the map but still writes the line.
        clients.erase(roomId);
        m_j.push_back("host CloseGameClient " + std::to_string(roomId));
    }
    // Reports success each time and adds nothing to clients, so after a close HasGameClient stays
    // false until the test enters the room again.
    bool ReconnectGameClient(int roomId) override {
        m_j.push_back("host ReconnectGameClient " + std::to_string(roomId));
        return true;
    }
    bool IsWaitVisible() const override { return waitVisible; }
    // Leaves waitVisible as it is, so a test that needs the wait window gone afterwards clears the
    // flag itself.
    void HideWait() override { m_j.push_back("host HideWait"); }
    void StopLobbyReconnects() override { m_j.push_back("host StopLobbyReconnects"); }
    // Just noted down: no leaving follows by itself, and a test that needs it makes that call
    // after checking the line.
    void PostLeaveRoom(int roomId, int flags) override {
        m_j.push_back("host PostLeaveRoom " + std::to_string(roomId) + " " + std::to_string(flags));
    }
    // Area 3 in the upper half and number 1001 in the lower, printed by Id as "3:1001". A player
    // with these two numbers counts as oneself.
    int64_t userId = (int64_t{3} << 32) | 1001;
    int bankGold = 0;
    bool waitVisible = false;
    // The word FilterWords masks; while it is empty, texts pass unchanged and the answer is false.
    std::string word;
    std::map<int, bool> clients;

  private:
    Journal& m_j;
};

}  // namespace RoomTest
