// testgame: a small game module for the tests and the demo. It records every call it gets,
// with its arguments, one line each ("<room> <call> <arguments>", room 0 before Init), in
// memory (TestGameCalls) and, when TESTGAME_RECORD names a file, appended to that file. Its
// window shows a "准备" button (SendPlayerReady) and the last game message; it asks for the
// strip and the chat pane when the user sits down, and runs one command per game message (GBK,
// as the game server sends its texts; what it sends back with "send" is GBK too):
//   ready | gameready | send <text> | sendn <count> | leave 0|1 | pane 0|1 <tab> | strip 0|1 |
//   chat <text> | confirm [<text>] | sound <file> | music <file>... | flash | prop <id> |
//   bank 0|1
// Built three more times for the loader's failures: TESTGAME_NO_CREATE, TESTGAME_NO_DESTROY
// (the export is left out) and TESTGAME_NULL_WINDOW (CreateGameWnd returns null).
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "room/GameModule.h"
#include "util/CodePage.h"

namespace {

// Built on first use, so a call can be recorded however early it comes. The one vector stays at
// the same address: TestGameCalls hands out a pointer to it and TestGameClearCalls empties it in
// place, so that pointer stays good after a clear.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Record(5, "ResetTable") stores "5 ResetTable". The file is opened for append and closed again
// for each line, so what was recorded is on disk before the call goes on, even if the process dies
// in it. A file that cannot be opened is skipped and the line stays in memory only.
void Record(int room, const std::string& line) {
    const std::string text = std::to_string(room) + " " + line;
    Calls().push_back(text);
    if (const char* file = std::getenv("TESTGAME_RECORD"); file != nullptr && *file != '\0') {
        if (FILE* out = std::fopen(file, "a")) {
            std::fprintf(out, "%s\n", text.c_str());
            std::fclose(out);
        }
    }
}

std::string Id(int64_t id) { return std::to_string(id); }

// Area 1, user 1001 at table 2, seat 0 reads "1:1001 2 0".
std::string Player(const RoomPlayerInfo& p) {
    return std::to_string(p.areaId) + ":" + std::to_string(p.userNumber) + " " +
           std::to_string(p.game.tableIndex) + " " + std::to_string(p.game.seatIndex);
}

class CTestGameWnd : public IGameWnd {
  public:
    CTestGameWnd(QWidget* host, IGameWndCallback* callback) : m_callback(callback) {
        m_widget = new QWidget(host);
        m_widget->setObjectName("testgame");
        auto* layout = new QVBoxLayout(m_widget);
        m_ready = new QPushButton(QString::fromUtf8("准备"), m_widget);
        m_ready->setObjectName("testgame.ready");
        m_lastMessage = new QLabel(m_widget);
        m_lastMessage->setObjectName("testgame.message");
        layout->addWidget(m_ready);
        layout->addWidget(m_lastMessage);
        // m_widget is the connection's context, so the lambda and the pointer it captures go with
        // the widget.
        QObject::connect(m_ready, &QPushButton::clicked, m_widget,
                         [this] { m_callback->SendPlayerReady(); });
        m_widget->show();
    }
    // Deleting the widget takes it out of the host and deletes the layout, button and label with
    // it. This must run while the host still stands: a host deleted first would delete its child
    // too and leave m_widget dangling.
    ~CTestGameWnd() override { delete m_widget; }

    void Init(int64_t userId, RoomInfo room, int32_t zero) override {
        // Set before recording, so that the Init line itself already starts with the new room
        // number instead of 0.
        m_room = room.roomid;
        m_roomtype = room.roomtype;
        Record(m_room, "Init " + Id(userId) + " " + std::to_string(room.roomid) + " " +
                           room.gamekey + " " + std::to_string(zero));
    }
    void EnterTable(int32_t table, int32_t seat, bool watching) override {
        Record(m_room, "EnterTable " + std::to_string(table) + " " + std::to_string(seat) + " " +
                           std::to_string(watching));
        // Asked for after the call is recorded, so anything the callbacks cause in this window is
        // logged behind its EnterTable line. Watchers get the strip and the pane as well.
        m_callback->ShowButtonStrip(true);
        // A match room's pane opens on its match tab.
        m_callback->ShowChatPane(true, m_roomtype == ROOMTYPE_MATCH ? 2 : 0);
    }
    void SetTableMultiple(IntQuad m) override {
        Record(m_room, "SetTableMultiple " + std::to_string(m.value[0]) + " " +
                           std::to_string(m.value[1]) + " " + std::to_string(m.value[2]) + " " +
                           std::to_string(m.value[3]));
    }
    void ResetTable() override { Record(m_room, "ResetTable"); }
    void SetRect(Rect r) override {
        Record(m_room, "SetRect " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                           std::to_string(r.right) + " " + std::to_string(r.bottom));
        m_widget->setGeometry(r.ToQRect());
    }
    void OnServerNotify() override { Record(m_room, "OnServerNotify"); }
    // The length counts the bytes as received, not the characters: "准备" arrives as 4. It is
    // recorded unchanged, while a negative one is read as an empty text. Recording and showing
    // come before Run, so calls that the command sets off follow their message in the log.
    void OnGameMsg(int32_t length, const char* data) override {
        const std::string text =
            AnsiToUtf8(std::string_view(data, static_cast<size_t>(length > 0 ? length : 0)));
        Record(m_room, "OnGameMsg " + std::to_string(length) + " " + text);
        m_lastMessage->setText(QString::fromUtf8(text));
        Run(text);
    }
    void PlayerJoinGame(RoomPlayerInfo p) override {
        Record(m_room, "PlayerJoinGame " + Player(p));
    }
    void PlayerLeaveGame(int64_t userId) override {
        Record(m_room, "PlayerLeaveGame " + Id(userId));
    }
    void SetPlayerReady(int64_t userId, bool ready) override {
        Record(m_room, "SetPlayerReady " + Id(userId) + " " + std::to_string(ready));
    }
    void UpdatePlayer(RoomPlayerInfo p) override { Record(m_room, "UpdatePlayer " + Player(p)); }
    void OnGameResult(std::map<int32_t, std::string> values, int32_t length,
                      const uint8_t* /*data*/) override {
        // The map is walked in key order, so the line does not depend on how the values were
        // filled in: {2: "b", 1: "a"} with length 8 gives "OnGameResult 8 1=a 2=b". Of the raw
        // data only the length is kept.
        std::string line = "OnGameResult " + std::to_string(length);
        for (const auto& [index, value] : values) line += " " + std::to_string(index) + "=" + value;
        Record(m_room, line);
    }
    void OnMatchStart(int32_t a, int32_t b) override {
        Record(m_room, "OnMatchStart " + std::to_string(a) + " " + std::to_string(b));
    }
    void UpdateRoomInfo(RoomInfo room) override {
        // The next EnterTable chooses its chat tab by this type. m_room is left alone, so lines
        // keep the number given at Init even if the id recorded here differs.
        m_roomtype = room.roomtype;
        Record(m_room, "UpdateRoomInfo " + std::to_string(room.roomid) + " " + room.roomname);
    }
    void OnChatMsg(int32_t kind, std::string text) override {
        Record(m_room, "OnChatMsg " + std::to_string(kind) + " " + text);
    }
    void OnMatchData(MatchDataInfo data) override {
        Record(m_room, "OnMatchData " + std::to_string(data.mask));
    }
    void OnMatchStep(MatchStepInfo step) override {
        Record(m_room,
               "OnMatchStep " + std::to_string(step.value1) + " " + std::to_string(step.value2));
    }
    void OnMatchAward(MatchAwardInfo award) override {
        Record(m_room, "OnMatchAward " + std::to_string(award.count));
    }
    void OnPropUsed(int64_t from, int64_t to, int32_t prop) override {
        Record(m_room, "OnPropUsed " + Id(from) + " " + Id(to) + " " + std::to_string(prop));
    }
    std::string GetLeaveConfirmText() override {
        Record(m_room, "GetLeaveConfirmText");
        return m_question;
    }
    void OnSystemLoot() override { Record(m_room, "OnSystemLoot"); }

  private:
    // The first word is the command and the rest its arguments: "pane 1 2" calls
    // ShowChatPane(true, 2). Numbers are parsed inside the conditions, after the name has matched,
    // so a missing or bad number ("pane 1") fails that branch, matches no later one and does
    // nothing, as an unknown command does.
    void Run(const std::string& text) {
        std::istringstream in(text);
        std::string command;
        in >> command;
        std::string rest;
        // Blanks before the arguments are dropped, later ones kept, and reading stops at a line
        // feed. With no arguments rest stays empty.
        std::getline(in >> std::ws, rest);
        std::istringstream args(rest);
        int a = 0;
        int b = 0;
        if (command == "ready") {
            m_callback->SendPlayerReady();
        } else if (command == "gameready") {
            m_callback->SendGameReady();
        } else if (command == "send") {
            // The text was made UTF-8 on arrival, so it is turned back here and the size is that
            // of the converted bytes. The buffer lives only until the end of this branch.
            const std::string bytes = Utf8ToAnsi(rest);
            m_callback->SendGameData(static_cast<int32_t>(bytes.size()), bytes.data());
        } else if (command == "sendn" && (args >> a) && a >= 0) {
            // The a >= 0 test above guards this cast, since a negative count would turn into a
            // huge size. "sendn 3" sends "xxx".
            const std::string block(static_cast<size_t>(a), 'x');
            m_callback->SendGameData(a, block.data());
        } else if (command == "leave" && (args >> a)) {
            m_callback->LeaveGame(a != 0);
        } else if (command == "pane" && (args >> a >> b)) {
            m_callback->ShowChatPane(a != 0, b);
        } else if (command == "strip" && (args >> a)) {
            m_callback->ShowButtonStrip(a != 0);
        } else if (command == "chat") {
            m_callback->AddChatText(rest, RGB(200, 0, 0));
        } else if (command == "confirm") {
            // Kept for each later GetLeaveConfirmText until the next "confirm"; one without text
            // empties it again.
            m_question = rest;
        } else if (command == "sound") {
            m_callback->PlaySound(rest);
        } else if (command == "music") {
            // Names are split at blanks, so a music file's name cannot hold one, whereas "sound"
            // takes the whole rest as a single name.
            std::vector<std::string> files;
            for (std::string file; args >> file;) files.push_back(file);
            m_callback->PlayMusic(files);
        } else if (command == "flash") {
            m_callback->FlashWindow();
        } else if (command == "prop" && (args >> a)) {
            m_callback->ShowPropMenu(a, 0);
        } else if (command == "bank" && (args >> a)) {
            m_callback->ShowBank(a != 0);
        }
    }

    IGameWndCallback* m_callback;
    QWidget* m_widget = nullptr;
    QPushButton* m_ready = nullptr;
    QLabel* m_lastMessage = nullptr;
    int m_room = 0;
    // Holds until Init brings the room's own type.
    int m_roomtype = ROOMTYPE_TABLE;
    std::string m_question;
};

}  // namespace

// The calls recorded by this copy of the module, for tests in the same process.
extern "C" const std::vector<std::string>* TestGameCalls() { return &Calls(); }
extern "C" void TestGameClearCalls() { Calls().clear(); }

#ifndef TESTGAME_NO_CREATE
// The window belongs to the caller, who gives it back through DestroyGameWnd.
extern "C" IGameWnd* CreateGameWnd(QWidget* host, IGameWndCallback* callback) {
    Record(0, "CreateGameWnd");
#ifdef TESTGAME_NULL_WINDOW
    (void)host;
    (void)callback;
    return nullptr;
#else
    return new CTestGameWnd(host, callback);
#endif
}
#endif

#ifndef TESTGAME_NO_DESTROY
// Recorded under room 0 even after Init, as the window's own number is not asked for. The cast is
// unchecked, so the window must come from this module's CreateGameWnd; null is recorded too and
// deletes nothing.
extern "C" void DestroyGameWnd(IGameWnd* window) {
    Record(0, "DestroyGameWnd");
    delete static_cast<CTestGameWnd*>(window);
}
#endif
