// The game window with the real test game module (a shared object loaded with dlopen from a
// program directory of the test's own) and the generated default skin of the test game. The
// module's record of its calls is the oracle; the main window's side is a recording owner.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "room/BtnDlg.h"
#include "room/BubbleDlg.h"
#include "room/CartoonListDlg.h"
#include "room/FaceDlg.h"
#include "room/GameChatDlg.h"
#include "room/GameDlg.h"
#include "room/GameDlgOwner.h"
#include "room/InputDlg.h"
#include "room/tests/RoomSkin.h"
#include "room/tests/RoomWindowInput.h"
#include "skin/MenuDlg.h"
#include "skin/PlayerListWnd.h"
#include "skin/RichEditCtrlEx.h"
#include "skin/TextTipDlg.h"
#include "skin/TipDlg.h"
#include "testing/ProgramHome.h"
#include "testing/WindowSystem.h"
#include "util/CodePage.h"
#include "util/ResourceCache.h"
#include "util/SoundPlayer.h"
#include "util/tests/SoundFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kUserId = (int64_t{3} << 32) | 1001;  // area 3, user 1001

struct Box {
    MsgBoxCode code;
    int face;
    MsgBoxButtons buttons;
    std::string text;
    int param;
    friend bool operator==(const Box&, const Box&) = default;
};

// The main window's side: rooms and players by id, and a record of what was asked of it.
class RecordingOwner : public QWidget, public Platform::IMsgReceiver, public IGameDlgOwner {
  public:
    QWidget* MainWindow() const override {
        return noMainWindow ? nullptr : const_cast<RecordingOwner*>(this);
    }
    int64_t UserId() const override { return kUserId; }
    std::string LobbySkinFolder() const override { return lobbySkin; }
    std::string ScreenshotFolder() const override { return screenshots; }
    RoomInfo GetRoomInfo(int roomId) const override {
        auto it = rooms.find(roomId);
        return it != rooms.end() ? it->second : RoomInfo{};
    }
    RoomPlayerInfo GetRoomPlayer(int roomId, int64_t userId) const override {
        auto it = players.find({roomId, userId});
        if (it != players.end()) return it->second;
        RoomPlayerInfo none{};
        none.game.tableIndex = -1;
        none.game.seatIndex = -1;
        return none;
    }
    void ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons, const std::string& text,
                    int param, const std::string& /*extra*/) override {
        boxes.push_back({code, face, buttons, text, param});
    }
    void RequestChangeSeat(int roomId, int table, int seat, bool watch,
                           const std::string& password) override {
        requests.push_back("seat " + std::to_string(roomId) + " " + std::to_string(table) + " " +
                           std::to_string(seat) + " " + std::to_string(watch) + " '" + password +
                           "'");
    }
    void RequestPlayerState(int roomId, int newStatus) override {
        requests.push_back("state " + std::to_string(roomId) + " " + std::to_string(newStatus));
    }
    void RequestGameMsg(int roomId, int length, const void* data) override {
        requests.push_back("gamemsg " + std::to_string(roomId) + " " + std::to_string(length));
        lastGameData.assign(static_cast<const char*>(data), static_cast<size_t>(length));
    }
    void SendGameReady(int roomId) override {
        requests.push_back("gameready " + std::to_string(roomId));
    }
    Utility::CSoundPlayer* SoundPlayer() const override { return player; }
    bool BubbleOption() const override { return bubbles; }
    void RequestChatMsg(int roomId, int kind, const std::string& sender, int64_t senderId,
                        int64_t secondId, int number, const std::string& text) override {
        requests.push_back("chat " + std::to_string(roomId) + " " + std::to_string(kind) + " " +
                           sender + " " + std::to_string(senderId) + " " +
                           std::to_string(secondId) + " " + std::to_string(number) + " " + text);
    }
    int ChatInterval() const override { return chatInterval; }
    int UserVipLevel() const override { return vipLevel; }
    void RequestRoomUseProp(int roomId, int itemId, int64_t target) override {
        requests.push_back("prop " + std::to_string(roomId) + " " + std::to_string(itemId) + " " +
                           std::to_string(target));
    }
    int PropCount(int itemId) const override {
        auto it = bag.find(itemId);
        return it != bag.end() ? it->second : 0;
    }
    void RequestPlayerAct(int roomId, int action, int64_t target) override {
        requests.push_back("act " + std::to_string(roomId) + " " + std::to_string(action) + " " +
                           std::to_string(target));
    }

    LRESULT OnMessage(UINT id, WPARAM wParam, LPARAM lParam) override {
        if (id == WM_LOBBY_LEAVEROOM) {
            leaves.push_back({static_cast<int>(wParam), static_cast<int>(lParam)});
        }
        return 0;
    }

    void AddRoom(int id, int roomtype, const std::string& gamekey, int status = 0,
                 bool signedUp = false) {
        RoomInfo room;
        room.roomid = id;
        room.roomtype = roomtype;
        room.gamekey = gamekey;
        room.gamename = "测试游戏";
        room.roomname = "房间" + std::to_string(id);
        room.status = status;
        room.bsignup = signedUp;
        rooms[id] = room;
    }
    void SetUserStatus(int roomId, int status) {
        RoomPlayerInfo self{};
        self.areaId = 3;
        self.userNumber = 1001;
        self.game.status = status;
        self.game.tableIndex = 2;
        self.game.seatIndex = 1;
        players[{roomId, kUserId}] = self;
    }

    bool noMainWindow = false;
    std::string lobbySkin;
    std::string screenshots;
    std::map<int, RoomInfo> rooms;
    std::map<std::pair<int, int64_t>, RoomPlayerInfo> players;
    std::vector<Box> boxes;
    std::vector<std::string> requests;
    std::vector<std::pair<int, int>> leaves;
    std::string lastGameData;
    Utility::CSoundPlayer* player = nullptr;
    bool bubbles = false;
    int chatInterval = 0;
    int vipLevel = 0;
    std::map<int, int> bag;
};

std::string BinaryDir() { return qEnvironmentVariable("LOBBY_BINARY_DIR").toStdString(); }

// The generated skin folder of the test game.
std::string TestGameSkin() { return BinaryDir() + "/games/testgame/dlg/"; }

class GameDlgTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(SoundTest::OpenMixer(), ""); }
    static void TearDownTestSuite() { SoundTest::CloseMixer(); }

    void SetUp() override {
        ASSERT_FALSE(home.Dir().empty());
        ASSERT_TRUE(fs::exists(TestGameSkin() + "config.ini")) << TestGameSkin();
        owner.lobbySkin = BinaryDir() + "/resource/";
        owner.screenshots = home / "shots";
        owner.resize(400, 300);
    }

    // Puts a build of the module into the program directory as games/<key>/<key>.so.
    void Install(const std::string& key, const char* built = TESTGAME_PATH) {
        fs::create_directories(home / ("games/" + key));
        fs::copy_file(built, home / ("games/" + key + "/" + key + ".so"),
                      fs::copy_options::overwrite_existing);
    }

    // The calls the module under key recorded; empty when it is not loaded.
    static std::vector<std::string> Calls(const std::string& key) {
        void* module = GetGameModule(key);
        if (module == nullptr) return {};
        using CallsFn = const std::vector<std::string>* (*)();
        auto calls = reinterpret_cast<CallsFn>(dlsym(module, "TestGameCalls"));
        return calls != nullptr ? *calls() : std::vector<std::string>{};
    }
    static void ClearCalls(const std::string& key) {
        using ClearFn = void (*)();
        if (void* module = GetGameModule(key)) {
            reinterpret_cast<ClearFn>(dlsym(module, "TestGameClearCalls"))();
        }
    }

    // A game window for a room, built and loaded as the main window does it.
    std::unique_ptr<CGameDlg> Open(int roomId, const std::string& skin = TestGameSkin()) {
        auto dlg = std::make_unique<CGameDlg>(owner);
        dlg->BuildControls(skin, roomId);
        dlg->LoadGame(owner.GetRoomInfo(roomId));
        dlg->SetTitle("测试游戏 - 房间");
        return dlg;
    }

    // The player's click on a title button of the window, shown as the player sees it.
    static void ClickTitleButton(CGameDlg& dlg, int id) {
        if (!dlg.isVisible()) {
            dlg.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        }
        RoomTest::ClickButton(&dlg, id);
    }

    // The player's click on a button of the window's strip, which the module shows first when
    // it is not shown yet.
    static void ClickStripButton(CGameDlg& dlg, int id) {
        if (!dlg.Strip()->isVisible()) GameMsg(dlg, "strip 1");
        RoomTest::ClickButton(dlg.Strip(), id);
    }
    // The player opens the face picker from the strip and clicks a face, coming onto its cell.
    static void ChooseFace(CGameDlg& dlg, int face) {
        ClickStripButton(dlg, CBtnDlg::kFace);
        CFaceDlg* picker = dlg.FacePicker();
        ASSERT_TRUE(picker->isVisible());
        const QPoint at = picker->Cells().at(static_cast<size_t>(face)).ToQRect().center();
        Testing::MoveTo(picker, at);
        Testing::Click(picker, at);
    }

    // Hands the module of a window a game message, as the room's game client would: in GBK.
    static void GameMsg(CGameDlg& dlg, const std::string& text) {
        ASSERT_NE(dlg.GameWnd(), nullptr);
        const std::string bytes = Utf8ToAnsi(text);
        dlg.GameWnd()->OnGameMsg(static_cast<int32_t>(bytes.size()), bytes.data());
    }

    Testing::CProgramHome home;
    RecordingOwner owner;
};

const Box kLoadFailed{MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, "游戏加载失败！", 0};

TEST_F(GameDlgTest, GoodModuleIsInitialisedThenPlaced) {
    Install("goodgame");
    owner.AddRoom(7, ROOMTYPE_TABLE, "goodgame");
    auto dlg = Open(7);
    ASSERT_NE(dlg->GameWnd(), nullptr);
    EXPECT_TRUE(owner.boxes.empty());
    // gamewndrc 10,40,780,550 arrives as (left, top, right, bottom).
    const std::vector<std::string> expected = {
        "0 CreateGameWnd", "7 Init " + std::to_string(kUserId) + " 7 goodgame 0",
        "7 SetRect 10 40 790 590"};
    EXPECT_EQ(Calls("goodgame"), expected);
    // The module's window lies inside the game window at that area.
    auto* ready = dlg->findChild<QPushButton*>("testgame.ready");
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(dlg->findChild<QWidget*>("testgame")->geometry(), QRect(10, 40, 780, 550));
    EXPECT_FALSE(dlg->isVisible());  // a table room's window waits for a seat
    EXPECT_EQ(dlg->windowTitle().toStdString(), "测试游戏 - 房间");
    // Its button, once the window shows, is the ready request.
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    Testing::Click(ready);
    EXPECT_EQ(owner.requests, std::vector<std::string>{"state 7 3"});
    // The window is frameless, of its own (a task-bar entry), sized by bkg.png + 1.
    EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg->parentWidget(), nullptr);
    EXPECT_EQ(dlg->size(), QSize(801, 601));

    dlg.reset();
    EXPECT_EQ(Calls("goodgame").back(), "0 DestroyGameWnd");
}

TEST_F(GameDlgTest, ModuleWritesItsRecordToTheNamedFile) {
    const std::string record = home / "record.txt";
    qputenv("TESTGAME_RECORD", QByteArray::fromStdString(record));
    Install("recorder");
    owner.AddRoom(8, ROOMTYPE_MATCH, "recorder");
    auto dlg = Open(8);
    dlg->GameWnd()->EnterTable(0, 0, false);
    dlg.reset();
    qunsetenv("TESTGAME_RECORD");
    std::string expected;
    for (const std::string& line : Calls("recorder")) expected += line + "\n";
    EXPECT_EQ(home.Read("record.txt"), expected);
    EXPECT_NE(expected.find("8 EnterTable 0 0 0\n"), std::string::npos);
}

TEST_F(GameDlgTest, LoadFailuresAreToldAndLeaveTheWindowWithoutModule) {
    struct Case {
        const char* key;
        const char* built;  // null: no module file
        const char* text;   // null: no message box
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"nomodule", nullptr, "游戏加载失败！", {}},
        {"nocreate", TESTGAME_NOCREATE_PATH, "获取创建函数地址失败！", {}},
        {"nodestroy", TESTGAME_NODESTROY_PATH, "获取销毁函数地址失败！", {}},
        {"nullwindow", TESTGAME_NULLWINDOW_PATH, nullptr, {"0 CreateGameWnd"}},
    };
    int roomId = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.built != nullptr) Install(c.key, c.built);
        owner.boxes.clear();
        owner.AddRoom(++roomId, ROOMTYPE_NOTABLE, c.key);
        auto dlg = Open(roomId);
        EXPECT_EQ(dlg->GameWnd(), nullptr);
        if (c.text != nullptr) {
            EXPECT_EQ(owner.boxes,
                      (std::vector<Box>{{MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, c.text, 0}}));
        } else {
            EXPECT_TRUE(owner.boxes.empty());
        }
        // CreateGameWnd never ran for a refused module; a null window got no Init or SetRect.
        EXPECT_EQ(Calls(c.key), c.calls);
        // Without a module the window still works: closing asks nothing and leaves.
        EXPECT_EQ(dlg->GetLeaveConfirmText(), "");
        owner.leaves.clear();
        ClickTitleButton(*dlg, CGameDlg::kCloseButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(owner.leaves, (std::vector<std::pair<int, int>>{{roomId, 2}}));
        dlg.reset();
        EXPECT_EQ(Calls(c.key), c.calls);  // no DestroyGameWnd without a window
    }
}

TEST_F(GameDlgTest, FailedLoadIsNotRetriedForASecondRoom) {
    const std::string record = home / "record.txt";
    qputenv("TESTGAME_RECORD", QByteArray::fromStdString(record));
    owner.AddRoom(31, ROOMTYPE_TABLE, "latecomer");
    owner.AddRoom(32, ROOMTYPE_TABLE, "latecomer");
    auto first = Open(31);
    EXPECT_EQ(owner.boxes, std::vector<Box>{kLoadFailed});
    Install("latecomer");  // the folder comes only now
    auto second = Open(32);
    EXPECT_EQ(owner.boxes, (std::vector<Box>{kLoadFailed, kLoadFailed}));
    EXPECT_EQ(second->GameWnd(), nullptr);
    EXPECT_EQ(GetGameModule("latecomer"), nullptr);
    EXPECT_FALSE(fs::exists(record)) << "the module never ran";
    qunsetenv("TESTGAME_RECORD");
}

TEST_F(GameDlgTest, KeyNamingMoreThanOneFolderOpensNothing) {
    // "../x" would reach <home>/x.so through games/../x/../x.so.
    const std::string record = home / "record.txt";
    qputenv("TESTGAME_RECORD", QByteArray::fromStdString(record));
    fs::create_directories(home / "games");
    fs::create_directories(home / "x/pics");
    fs::copy_file(TESTGAME_PATH, home / "x.so");
    fs::copy_file(BinaryDir() + "/games/testgame/pics/taskicon.ico", home / "x/pics/taskicon.ico");
    owner.AddRoom(40, ROOMTYPE_TABLE, "../x");
    auto dlg = Open(40);
    EXPECT_EQ(owner.boxes, std::vector<Box>{kLoadFailed});
    EXPECT_EQ(dlg->GameWnd(), nullptr);
    EXPECT_FALSE(dlg->HasTaskIcon());
    EXPECT_FALSE(fs::exists(record));
    qunsetenv("TESTGAME_RECORD");
}

TEST_F(GameDlgTest, TaskIconComesFromTheGameFolder) {
    Install("icongame");
    fs::create_directories(home / "games/icongame/pics");
    fs::copy_file(BinaryDir() + "/games/testgame/pics/taskicon.ico",
                  home / "games/icongame/pics/taskicon.ico");
    owner.AddRoom(41, ROOMTYPE_TABLE, "icongame");
    owner.AddRoom(42, ROOMTYPE_TABLE, "goodgame2");
    Install("goodgame2");
    auto withIcon = Open(41);
    auto without = Open(42);
    EXPECT_TRUE(withIcon->HasTaskIcon());
    EXPECT_FALSE(withIcon->windowIcon().isNull());
    EXPECT_FALSE(without->HasTaskIcon());
}

TEST_F(GameDlgTest, PhrasesComeFromTheGameFolder) {
    Install("talker");
    fs::copy_file(BinaryDir() + "/games/testgame/pun.ini", home / "games/talker/pun.ini");
    owner.AddRoom(43, ROOMTYPE_TABLE, "talker");
    auto dlg = Open(43);
    ASSERT_EQ(dlg->Phrases().size(), 4u);
    EXPECT_EQ(dlg->Phrases().at(1), "你的牌打得太好了");
    // A count far beyond the keys reads no more than the window keeps.
    {
        QFile file(QString::fromStdString(home / "games/talker/pun.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[pun]\npunnum=2000000000\npun5=x\n");
    }
    dlg->LoadPhrases("talker");
    EXPECT_EQ(dlg->Phrases().size(), static_cast<size_t>(CGameDlg::kMaxPhrases));
    EXPECT_EQ(dlg->Phrases().at(5), "x");
    EXPECT_EQ(dlg->Phrases().at(4), "");
    dlg->LoadPhrases("nosuchgame");
    EXPECT_TRUE(dlg->Phrases().empty());
}

TEST_F(GameDlgTest, TwoRoomsOfOneGameShareTheLibraryNotTheirMusic) {
    Install("twice");
    owner.AddRoom(51, ROOMTYPE_TABLE, "twice");
    owner.AddRoom(52, ROOMTYPE_TABLE, "twice");
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_TRUE(SoundTest::WriteWav(home / (std::string(name) + ".wav"), 0.2, 440));
    }
    Utility::CSoundPlayer player;
    owner.player = &player;
    auto one = Open(51);
    auto two = Open(52);
    ASSERT_NE(one->GameWnd(), nullptr);
    ASSERT_NE(two->GameWnd(), nullptr);
    EXPECT_NE(one->GameWnd(), two->GameWnd());
    const auto calls = Calls("twice");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "0 CreateGameWnd"), 2);
    EXPECT_EQ(calls[1], "51 Init " + std::to_string(kUserId) + " 51 twice 0");
    EXPECT_EQ(calls[4], "52 Init " + std::to_string(kUserId) + " 52 twice 0");

    GameMsg(*one, "music " + (home / "a.wav") + " " + (home / "b.wav"));
    GameMsg(*two, "music " + (home / "c.wav"));
    EXPECT_EQ(player.GroupSize(51), 2);
    EXPECT_EQ(player.GroupSize(52), 1);
    GameMsg(*one, "music " + (home / "c.wav"));  // replaces its own group only
    EXPECT_EQ(player.GroupSize(51), 1);
    EXPECT_EQ(player.GroupSize(52), 1);
    // Each callback object serves its own room.
    GameMsg(*two, "ready");
    EXPECT_EQ(owner.requests, std::vector<std::string>{"state 52 3"});
    one.reset();  // the window's end stops its group
    EXPECT_EQ(player.GroupSize(51), 0);
    EXPECT_EQ(player.GroupSize(52), 1);
    two.reset();
    owner.player = nullptr;
}

TEST_F(GameDlgTest, LeaveGameWithoutForceGoesByRoomType) {
    Install("leaver");
    struct Case {
        int roomtype;
        int matchStatus;
        std::vector<std::string> requests;
        int flags;  // 0: nothing posted
        bool signedUp = false;
    };
    const std::vector<Case> cases = {
        {ROOMTYPE_TABLE, 0, {"seat 60 -1 -1 0 ''"}, 0},
        {ROOMTYPE_NOTABLE, 0, {}, 3},
        {ROOMTYPE_MATCH, 1, {}, 5, true},
        // Not signed up: flag 4 would sign him up as he leaves.
        {ROOMTYPE_MATCH, 1, {}, 1, false},
        {ROOMTYPE_MATCH, 2, {}, 3},
        {ROOMTYPE_MATCH, 0, {}, 1},
        {ROOMTYPE_MATCH, 3, {}, 1},
        {7, 0, {}, 0},
    };
    owner.AddRoom(60, ROOMTYPE_TABLE, "leaver");
    auto dlg = Open(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "roomtype " << c.roomtype << " status " << c.matchStatus);
        owner.requests.clear();
        owner.leaves.clear();
        owner.AddRoom(60, c.roomtype, "leaver", c.matchStatus, c.signedUp);  // read at the call
        GameMsg(*dlg, "leave 0");
        QCoreApplication::processEvents();
        EXPECT_EQ(owner.requests, c.requests);
        if (c.flags == 0) {
            EXPECT_TRUE(owner.leaves.empty());
        } else {
            EXPECT_EQ(owner.leaves, (std::vector<std::pair<int, int>>{{60, c.flags}}));
        }
    }
}

TEST_F(GameDlgTest, CloseButtonRules) {
    struct Case {
        const char* question;
        int roomtype, matchStatus, userStatus;
        LeaveChoice expected;
    };
    using K = LeaveChoice::Kind;
    const std::vector<Case> cases = {
        {"真的走吗", ROOMTYPE_TABLE, 0, 3, {K::Ask, MsgBoxCode::StandUp, 0, "真的走吗"}},
        {"真的走吗", ROOMTYPE_NOTABLE, 0, 4, {K::Ask, MsgBoxCode::LeaveRoom, 0, "真的走吗"}},
        {"真的走吗", ROOMTYPE_MATCH, 3, 0, {K::Ask, MsgBoxCode::LeaveRoom, 0, "真的走吗"}},
        {"", ROOMTYPE_MATCH, 3, 4, {K::PostLeave, {}, 1, ""}},
        {"", ROOMTYPE_MATCH, 2, 0, {K::LeaveMatchBox, {}, 0, ""}},
        {"", ROOMTYPE_TABLE, 0, 4, {K::Ask, MsgBoxCode::StandUp, 0, kPlayingLeaveText}},
        {"", ROOMTYPE_TABLE, 0, 6, {K::Ask, MsgBoxCode::StandUp, 0, kPlayingLeaveText}},
        {"", ROOMTYPE_NOTABLE, 0, 11, {K::Ask, MsgBoxCode::LeaveRoom, 0, kPlayingLeaveText}},
        {"", ROOMTYPE_TABLE, 0, 3, {K::StandUp, {}, 0, ""}},
        {"", ROOMTYPE_TABLE, 0, 5, {K::StandUp, {}, 0, ""}},
        {"", ROOMTYPE_NOTABLE, 0, 3, {K::PostLeave, {}, 2, ""}},
        {"", 7, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.question << " " << c.roomtype << " " << c.matchStatus
                                        << " " << c.userStatus);
        EXPECT_EQ(ChooseCloseAction(c.question, c.roomtype, c.matchStatus, c.userStatus),
                  c.expected);
    }
}

TEST_F(GameDlgTest, CloseButtonAsksTheModuleAndTheStoresFirst) {
    Install("closer");
    owner.AddRoom(70, ROOMTYPE_TABLE, "closer");
    owner.SetUserStatus(70, 3);
    auto dlg = Open(70);
    // Seated, not playing: the stand-up goes at once.
    ClickTitleButton(*dlg, CGameDlg::kCloseButton);
    EXPECT_EQ(owner.requests, std::vector<std::string>{"seat 70 -1 -1 0 ''"});
    EXPECT_TRUE(owner.boxes.empty());
    // Playing: the standard question, code 2 in a table room, the room as its value.
    owner.requests.clear();
    owner.SetUserStatus(70, 4);
    ClickTitleButton(*dlg, CGameDlg::kCloseButton);
    EXPECT_EQ(owner.boxes, (std::vector<Box>{{MsgBoxCode::StandUp, 0, MsgBoxButtons::OkCancel,
                                              kPlayingLeaveText, 70}}));
    // The module's own question comes first.
    owner.boxes.clear();
    GameMsg(*dlg, "confirm 牌局未完，确定离开？");
    ClickTitleButton(*dlg, CGameDlg::kCloseButton);
    EXPECT_EQ(owner.boxes, (std::vector<Box>{{MsgBoxCode::StandUp, 0, MsgBoxButtons::OkCancel,
                                              "牌局未完，确定离开？", 70}}));
    EXPECT_TRUE(owner.requests.empty());
    // LeaveGame(true) is the close button, question included.
    owner.boxes.clear();
    GameMsg(*dlg, "leave 1");
    EXPECT_EQ(owner.boxes.size(), 1u);
    EXPECT_TRUE(owner.requests.empty());
    // A match room ended: close at once; running: the leave-match box (none yet: nothing).
    owner.AddRoom(71, ROOMTYPE_MATCH, "closer", 3);
    auto match = Open(71);
    ClickTitleButton(*match, CGameDlg::kCloseButton);
    owner.AddRoom(71, ROOMTYPE_MATCH, "closer", 2);
    ClickTitleButton(*match, CGameDlg::kCloseButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.leaves, (std::vector<std::pair<int, int>>{{71, 1}}));
    EXPECT_EQ(owner.boxes.size(), 1u);
}

TEST_F(GameDlgTest, EscapeActsAsTheCloseButton) {
    Install("escaper");
    owner.AddRoom(72, ROOMTYPE_TABLE, "escaper");
    owner.SetUserStatus(72, 3);
    auto dlg = Open(72);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    Testing::Key(dlg.get(), Qt::Key_Escape);
    EXPECT_EQ(owner.requests, std::vector<std::string>{"seat 72 -1 -1 0 ''"});
    EXPECT_TRUE(dlg->isVisible()) << "Esc does not close the window itself";
}

TEST_F(GameDlgTest, GameDataAboveTheBlockSizeIsRefusedWhole) {
    Install("sender");
    owner.AddRoom(80, ROOMTYPE_TABLE, "sender");
    auto dlg = Open(80);
    GameMsg(*dlg, "sendn 8001");
    EXPECT_TRUE(owner.requests.empty());
    GameMsg(*dlg, "sendn 8000");
    EXPECT_EQ(owner.requests, std::vector<std::string>{"gamemsg 80 8000"});
    EXPECT_EQ(owner.lastGameData, std::string(8000, 'x'));
    owner.requests.clear();
    GameMsg(*dlg, "send 出牌 3");
    EXPECT_EQ(owner.requests, std::vector<std::string>{
                                  "gamemsg 80 " + std::to_string(Utf8ToAnsi("出牌 3").size())});
    EXPECT_EQ(owner.lastGameData, Utf8ToAnsi("出牌 3"));
    GameMsg(*dlg, "gameready");
    EXPECT_EQ(owner.requests.back(), "gameready 80");
}

TEST_F(GameDlgTest, RequestsAndSoundsNeedTheMainWindow) {
    Install("orphan");
    ASSERT_TRUE(SoundTest::WriteWav(home / "o.wav", 0.2, 440));
    Utility::CSoundPlayer player;
    owner.player = &player;
    owner.AddRoom(81, ROOMTYPE_TABLE, "orphan");
    auto dlg = Open(81);
    owner.noMainWindow = true;
    for (const char* command : {"ready", "gameready", "send abc"}) {
        GameMsg(*dlg, command);
    }
    GameMsg(*dlg, "music " + (home / "o.wav"));
    EXPECT_TRUE(owner.requests.empty());
    EXPECT_EQ(player.GroupSize(81), 0);
    owner.noMainWindow = false;
    GameMsg(*dlg, "music " + (home / "o.wav"));
    EXPECT_EQ(player.GroupSize(81), 1);
    dlg.reset();
    owner.player = nullptr;
}

TEST_F(GameDlgTest, ChatPaneAndStripFollowTheModule) {
    Install("panes");
    owner.AddRoom(90, ROOMTYPE_TABLE, "panes");
    auto dlg = Open(90);
    dlg->move(100, 50);
    CGameChatDlg* pane = dlg->ChatPane();
    CBtnDlg* strip = dlg->Strip();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_FALSE(strip->isVisible());

    // Sitting down: the module asks for both; the hidden window shows with them.
    dlg->GameWnd()->EnterTable(2, 1, false);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(strip->isVisible());
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(strip->pos(), QPoint(100, 50) + QPoint(540, 600));
    EXPECT_EQ(pane->pos(), QPoint(100, 50) + QPoint(800, 0));
    EXPECT_EQ(pane->Buttons()->GetButtonState(CGameChatDlg::kChatTab), 3);
    EXPECT_TRUE(strip->Buttons()->IsButtonVisible(CBtnDlg::kCloseInfo));
    EXPECT_FALSE(strip->Buttons()->IsButtonVisible(CBtnDlg::kOpenInfo));

    // Hidden on tab 2: the pane is hidden and still on its match tab; the strip offers opening.
    GameMsg(*dlg, "pane 0 2");
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(pane->Buttons()->GetButtonState(CGameChatDlg::kMatchTab), 3);
    EXPECT_FALSE(strip->Buttons()->IsButtonVisible(CBtnDlg::kCloseInfo));
    EXPECT_TRUE(strip->Buttons()->IsButtonVisible(CBtnDlg::kOpenInfo));
    // A tab out of range selects nothing.
    GameMsg(*dlg, "pane 1 5");
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->Buttons()->GetButtonState(CGameChatDlg::kMatchTab), 3);
    GameMsg(*dlg, "pane 1 1");
    EXPECT_EQ(pane->Buttons()->GetButtonState(CGameChatDlg::kPlayersTab), 3);

    // A move takes them along.
    dlg->move(160, 90);
    EXPECT_EQ(strip->pos(), QPoint(160, 90) + QPoint(540, 600));
    EXPECT_EQ(pane->pos(), QPoint(160, 90) + QPoint(800, 0));

    // The strip request restores a minimised window.
    GameMsg(*dlg, "strip 0");
    EXPECT_FALSE(strip->isVisible());
    dlg->showMinimized();
    GameMsg(*dlg, "strip 1");
    EXPECT_FALSE(dlg->isMinimized());
    EXPECT_TRUE(strip->isVisible());
}

// The chat pane and the strip follow the game window at the skin's offsets as far as its screen
// allows: the window dragged towards the screen's right edge (the test game's pane lies 800 to
// the right of its corner) keeps them whole on the screen, and dragged back they are at their
// offsets again.
TEST_F(GameDlgTest, DraggedToTheScreensEdgeThePaneAndStripStayOnIt) {
    Install("edge");
    owner.AddRoom(95, ROOMTYPE_TABLE, "edge");
    auto dlg = Open(95);
    dlg->move(100, 50);
    dlg->GameWnd()->EnterTable(0, 0, false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    CGameChatDlg* pane = dlg->ChatPane();
    CBtnDlg* strip = dlg->Strip();
    ASSERT_TRUE(pane->isVisible());
    ASSERT_TRUE(strip->isVisible());
    EXPECT_EQ(pane->pos(), QPoint(100, 50) + QPoint(800, 0));
    const QRect screen = dlg->screen()->availableGeometry();

    // Pressed on the title band, away from the title buttons, and moved 100 at a time.
    const QPoint grip(200, 30);
    auto drag = [&](int dx, int dy, int steps) {
        Testing::Press(dlg.get(), grip);
        for (int i = 0; i < steps; ++i) Testing::MoveTo(dlg.get(), grip + QPoint(dx, dy));
        Testing::Release(dlg.get(), grip);
    };
    drag(100, 0, 3);
    ASSERT_EQ(dlg->pos(), QPoint(400, 50));
    EXPECT_TRUE(Testing::OnScreen(pane)) << "the pane lies at " << pane->geometry().x();
    // Where it does not fit on the right it goes to the left, over none of the window's
    // buttons.
    EXPECT_LE(pane->geometry().intersected(dlg->geometry()).width(), 1)
        << "the pane lies at " << pane->geometry().x() << " over the game window";
    EXPECT_EQ(pane->geometry().right(), dlg->geometry().left());  // overlapping by a pixel
    EXPECT_EQ(pane->y(), 50);
    EXPECT_TRUE(Testing::OnScreen(strip));
    // Down towards the bottom: the strip, 600 below the corner, stays above it.
    drag(0, 100, 4);
    ASSERT_EQ(dlg->pos(), QPoint(400, 450));
    EXPECT_TRUE(Testing::OnScreen(strip)) << "the strip lies at " << strip->geometry().y();
    EXPECT_LE(strip->geometry().bottom(), screen.bottom());
    EXPECT_TRUE(Testing::OnScreen(pane));

    drag(-100, -100, 3);
    ASSERT_EQ(dlg->pos(), QPoint(100, 150));
    EXPECT_EQ(pane->pos(), QPoint(100, 150) + QPoint(800, 0));
    EXPECT_EQ(strip->pos(), QPoint(100, 150) + QPoint(540, 600));
    Testing::SaveScreenIfFailed(dlg.get());
}

// A satellite at its offset while it fits; beside the window, on the other side where it does
// not; left as it is (for the caller to keep inside the screen) where neither fits or it lies
// over the window.
TEST(SatellitePlace, MirrorsASatelliteBesideTheWindowThatDoesNotFit) {
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        const char* what;
        QRect window;
        QPoint offset;
        QSize size;
        QPoint expected;
    } cases[] = {
        {"fits on the right", {100, 50, 800, 600}, {800, 0}, {240, 500}, {900, 50}},
        {"right off: left", {400, 50, 800, 600}, {800, 0}, {240, 500}, {160, 50}},
        {"right off, a gap kept", {400, 50, 800, 600}, {810, 0}, {240, 500}, {150, 50}},
        {"overlapping by a pixel", {400, 50, 801, 601}, {800, 0}, {240, 520}, {161, 50}},
        {"neither side fits", {100, 50, 1100, 600}, {1100, 0}, {240, 500}, {1200, 50}},
        {"left off: right", {-50, 50, 600, 600}, {-200, 0}, {200, 500}, {550, 50}},
        {"below off: above", {400, 450, 800, 600}, {540, 600}, {260, 40}, {940, 410}},
        {"over the window stays", {400, 450, 800, 600}, {540, 580}, {260, 40}, {940, 1030}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SatellitePlace(c.window, c.offset, c.size, screen), c.expected) << c.what;
    }
}

TEST_F(GameDlgTest, HidingEmptiesThePlayerListAndShowingShowsNoSatellite) {
    Install("hider");
    owner.AddRoom(91, ROOMTYPE_TABLE, "hider");
    auto dlg = Open(91);
    dlg->GameWnd()->EnterTable(0, 0, false);
    CPlayerListWnd* list = dlg->ChatPane()->PlayerList();
    ASSERT_NE(list, nullptr);
    list->SetItem(kUserId, 0, false, {"", "", "我"});
    list->SetItem(42, 0, false, {"", "", "他"});
    ASSERT_EQ(list->Order().size(), 2u);
    ClickStripButton(*dlg, CBtnDlg::kSay);  // the input line opens
    ASSERT_TRUE(dlg->InputLine()->isVisible());

    dlg->hide();
    EXPECT_TRUE(list->Order().empty());
    EXPECT_FALSE(dlg->Strip()->isVisible());
    EXPECT_FALSE(dlg->ChatPane()->isVisible());
    EXPECT_FALSE(dlg->InputLine()->isVisible());
    dlg->show();
    EXPECT_FALSE(dlg->Strip()->isVisible());
    EXPECT_FALSE(dlg->ChatPane()->isVisible());
    EXPECT_FALSE(dlg->InputLine()->isVisible());
}

TEST_F(GameDlgTest, EnterOpensTheInputLineAndALetterFocusesIt) {
    Install("typist");
    owner.AddRoom(92, ROOMTYPE_TABLE, "typist");
    auto dlg = Open(92);
    dlg->move(30, 20);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    CInputDlg* line = dlg->InputLine();
    // inputdlgrc 20,560,500,26 below the window's corner.
    // Straight to the window: through the window system Enter goes to the focused control
    // first, here the module's 准备 button, which takes it as a click (a dialog's normal way).
    QTest::keyClick(dlg.get(), Qt::Key_Return);
    ASSERT_TRUE(line->isVisible());
    EXPECT_EQ(line->geometry(), QRect(50, 580, 500, 26));
    // Moving the window moves the open line; a closed line stays closed.
    dlg->move(40, 30);
    EXPECT_EQ(line->geometry(), QRect(60, 590, 500, 26));

    // A letter typed in the module's window goes to the open line.
    auto* ready = dlg->findChild<QPushButton*>("testgame.ready");
    // The line's own activation (from its Show) has run before the game window takes it back.
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), line->Edit(), 2000);
    QApplication::setActiveWindow(dlg.get());
    ready->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), ready);
    Testing::Key(ready, Qt::Key_A);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), line->Edit());

    dlg->ToggleInputLine(false);
    EXPECT_FALSE(line->isVisible());
    dlg->move(50, 40);
    EXPECT_FALSE(line->isVisible());

    // Not in a match room.
    owner.AddRoom(93, ROOMTYPE_MATCH, "typist");
    auto match = Open(93);
    // Enter handed to the window, for the fault above.
    match->OnOK();
    EXPECT_FALSE(match->InputLine()->isVisible());
}

TEST_F(GameDlgTest, SkinWithoutOffsetsPutsStripAndPaneAtTheCorner) {
    Install("bare");
    RoomTest::SkinFolder skin;
    skin.Ini("[config]\ngamewndrc=0,0,200,100\n");
    owner.AddRoom(94, ROOMTYPE_TABLE, "bare");
    auto dlg = Open(94, skin.Path());
    EXPECT_EQ(dlg->size(), QSize(CGameDlg::kTemplateWidth, CGameDlg::kTemplateHeight));
    dlg->move(70, 80);
    dlg->GameWnd()->EnterTable(1, 1, false);
    EXPECT_EQ(dlg->Strip()->pos(), QPoint(70, 80));
    EXPECT_EQ(dlg->ChatPane()->pos(), QPoint(70, 80));
    EXPECT_EQ(dlg->Strip()->size(), QSize(CBtnDlg::kTemplateWidth, CBtnDlg::kTemplateHeight));
    EXPECT_EQ(Calls("bare").back(), "94 EnterTable 1 1 0");
}

TEST_F(GameDlgTest, TitleAndButtonsAreDrawnFromTheSkin) {
    Install("painter");
    owner.AddRoom(95, ROOMTYPE_TABLE, "painter");
    auto dlg = Open(95);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    const QImage before = Testing::ScreenImage(dlg.get());
    dlg->SetTitle("");
    const QImage blank = Testing::ScreenImage(dlg.get());
    // The title (white, bold, in 10,6,600,20) is drawn over the title bar and gone without it.
    bool differs = false;
    for (int x = 10; x < 200 && !differs; ++x) {
        for (int y = 6; y < 26 && !differs; ++y) differs = before.pixel(x, y) != blank.pixel(x, y);
    }
    EXPECT_TRUE(differs);
    // The close button lies at btnclspt over the background and hovers.
    const Rect close = dlg->Buttons()->GetButtonRect(CGameDlg::kCloseButton);
    EXPECT_EQ(close, (Rect{772, 5, 793, 26}));
    EXPECT_EQ(std::string(CGameDlg::ButtonTip(CGameDlg::kCutButton)), "截屏");
}

TEST_F(GameDlgTest, RestingOnATitleButtonShowsItsTip) {
    Install("tipper");
    owner.AddRoom(97, ROOMTYPE_TABLE, "tipper");
    CTextTipDlg tip;
    tip.InitTextTip(RGB(0, 0, 0), RGB(255, 255, 225), RGB(0, 0, 0));
    tip.SetFadeMs(0);
    g_TextTipDlg = &tip;
    auto dlg = Open(97);
    dlg->SetHoverInterval(5);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    struct Case {
        int id;
        const char* text;
    };
    for (const Case& c :
         {Case{CGameDlg::kCloseButton, "关闭"}, Case{CGameDlg::kMinButton, "最小化"},
          Case{CGameDlg::kCutButton, "截屏"}, Case{CGameDlg::kSetButton, "设置"}}) {
        SCOPED_TRACE(c.text);
        const QPoint centre = dlg->Buttons()->GetButtonRect(c.id).ToQRect().center();
        Testing::MoveTo(dlg.get(), centre);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 5000));
        EXPECT_EQ(tip.Item().text, c.text);
        EXPECT_EQ(dlg->LastHoverButton(), c.id);
        // Off the buttons onto the game's area, which the module's window covers.
        Testing::MoveTo(dlg.get(), QPoint(300, 300));
        EXPECT_FALSE(tip.isVisible());
        EXPECT_EQ(dlg->Buttons()->GetButtonState(c.id), BTN_NORMAL);
    }
    g_TextTipDlg = nullptr;
}

TEST_F(GameDlgTest, ScreenshotLineGoesToTheChatPane) {
    Install("shooter");
    owner.AddRoom(96, ROOMTYPE_TABLE, "shooter");
    auto dlg = Open(96);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    ClickTitleButton(*dlg, CGameDlg::kCutButton);
    // The one picture the click saved.
    ASSERT_TRUE(fs::is_directory(owner.screenshots));
    std::vector<std::string> saved;
    for (const auto& entry : fs::recursive_directory_iterator(owner.screenshots)) {
        if (entry.is_regular_file()) saved.push_back(entry.path().string());
    }
    ASSERT_EQ(saved.size(), 1u);
    const std::string path = saved[0];
    EXPECT_EQ(path.rfind(owner.screenshots, 0), 0u) << path;
    EXPECT_NE(path.find("/shooter/"), std::string::npos) << path;
    EXPECT_TRUE(fs::exists(path));
    const QString chat = dlg->ChatPane()->ChatView()->toPlainText();
    EXPECT_TRUE(chat.contains(QString::fromStdString("截图已保存为:"))) << chat.toStdString();
    EXPECT_TRUE(chat.contains(QString::fromStdString(path))) << chat.toStdString();

    // The module's own lines go to the same view; the minimise button minimises.
    GameMsg(*dlg, "chat 轮到你出牌");
    EXPECT_TRUE(
        dlg->ChatPane()->ChatView()->toPlainText().contains(QString::fromStdString("轮到你出牌")));
    ClickTitleButton(*dlg, CGameDlg::kMinButton);
    EXPECT_TRUE(dlg->isMinimized());
}

// ---- chat lines, phrase sounds and seat bubbles ----

TEST_F(GameDlgTest, ChatLinesGoToThePaneAndKindTwelveToTheModule) {
    Install("talker");
    owner.AddRoom(97, ROOMTYPE_TABLE, "talker");
    auto dlg = Open(97);
    ClearCalls("talker");
    struct Case {
        int kind;
        const char* shown;  // nullptr: no line
    } cases[] = {{1, "[bob]：k1"}, {0, "[系统]：k0"}, {3, "[大喇叭][bob]：k3"},
                 {11, "k11"},      {12, nullptr},     {9, nullptr}};
    for (const auto& c : cases) {
        const std::string text = "k" + std::to_string(c.kind);
        dlg->OnChatMsg(c.kind, "bob", 0, text, 0, 0);
        const QString chat = dlg->ChatPane()->ChatView()->toPlainText();
        if (c.shown != nullptr) {
            EXPECT_TRUE(chat.contains(QString::fromStdString(c.shown))) << chat.toStdString();
        } else {
            EXPECT_FALSE(chat.contains(QString::fromStdString(text))) << c.kind;
        }
    }
    EXPECT_EQ(Calls("talker"), std::vector<std::string>{"97 OnChatMsg 12 k12"});
}

TEST_F(GameDlgTest, PhraseLinePlaysItsSoundAndBubblesOverTheSeat) {
    Install("punner");
    fs::create_directories(home / "games/punner/sound/pun");
    ASSERT_TRUE(SoundTest::WriteWav(home / "games/punner/sound/pun/103.mp3", 0.2, 440));
    Utility::CSoundPlayer player;
    player.SetEffectsOn(true);
    owner.player = &player;
    owner.bubbles = true;
    owner.AddRoom(98, ROOMTYPE_TABLE, "punner");
    owner.rooms[98].playernum = 4;
    owner.SetUserStatus(98, 3);  // seat 1 (index), so seat index 2 is position 1
    const int64_t other = (int64_t(3) << 32) | 2002;
    RoomPlayerInfo sender{};
    sender.game.seatIndex = 0;
    sender.game.tableIndex = 2;
    owner.players[{98, other}] = sender;
    auto dlg = Open(98);
    dlg->move(100, 50);
    // The test game's skin files four bubbles, one per seat position.
    ASSERT_NE(dlg->Bubble(3), nullptr);
    EXPECT_EQ(dlg->Bubble(4), nullptr);
    EXPECT_EQ(dlg->BubbleAnchor(0), QPoint(320, 420));

    dlg->OnChatMsg(8, "bob", 103, "快点吧", other, 0);
    EXPECT_EQ(player.LiveEffects(), 1);
    EXPECT_TRUE(dlg->ChatPane()->ChatView()->toPlainText().contains(
        QString::fromStdString("[bob]：快点吧")));
    // From seat 0 with the user at seat 1 of 4: three places after him.
    EXPECT_TRUE(dlg->Bubble(3)->isVisible());
    EXPECT_EQ(dlg->Bubble(3)->pos(), QPoint(100, 50) + dlg->BubbleAnchor(3));
    for (int i : {0, 1, 2}) EXPECT_FALSE(dlg->Bubble(i)->isVisible()) << i;
    dlg->Bubble(3)->OnTimer(1007);

    // A watcher gets no bubble; neither does anyone with the option off.
    owner.players[{98, other}].game.status = 5;
    dlg->OnChatMsg(6, "bob", 0, "看看", other, 0);
    for (int i : {0, 1, 2, 3}) EXPECT_FALSE(dlg->Bubble(i)->isVisible()) << i;
    owner.players[{98, other}].game.status = 0;
    owner.bubbles = false;
    dlg->OnChatMsg(6, "bob", 0, "看看", other, 0);
    EXPECT_FALSE(dlg->Bubble(3)->isVisible());
    owner.bubbles = true;
    dlg->OnChatMsg(6, "bob", 0, "看看", other, 0);
    EXPECT_TRUE(dlg->Bubble(3)->isVisible());
    dlg.reset();
    owner.player = nullptr;
}

TEST_F(GameDlgTest, ChatLineLimitAndFloodGate) {
    Install("sender");
    owner.AddRoom(99, ROOMTYPE_TABLE, "sender");
    owner.SetUserStatus(99, 0);
    owner.players[{99, kUserId}].nickname = "我";
    owner.players[{99, kUserId}].flag = '1';
    owner.chatInterval = 5;
    {
        std::ofstream pun(home / "games/sender/pun.ini");
        pun << "[pun]\npunnum=4\npun0=hi\npun1=go\npun2=wait\npun3=hurry up\n";
    }
    auto dlg = Open(99);
    uint32_t now = 5000;
    dlg->SetChatClock([&] { return now; });
    const std::string chatLine = "chat 99 1 我 " + std::to_string(kUserId) + " 0 ";

    // The rules of what the input line and the phrase list hand over, with the clock injected;
    // the phrase list's click is PhraseListOpensAboveTheStripAndAClickSendsThePhrase.
    dlg->OnChatInput(std::string(61, 'a'), 1);
    const Box tooLong{MsgBoxCode::Notice, 0, MsgBoxButtons::Ok,
                      "您输出的聊天信息超过限制，请重新输入", 0};
    EXPECT_EQ(owner.boxes, std::vector<Box>{tooLong});
    EXPECT_TRUE(owner.requests.empty());
    // Through the input line's own message, as it sends it.
    const std::string sixty(60, 'b');
    dlg->OnMessage(WM_LOBBY_CHATINPUT, reinterpret_cast<WPARAM>(&sixty), 1);
    EXPECT_EQ(owner.requests, std::vector<std::string>{chatLine + "0 " + sixty});

    now += 2;
    dlg->OnChatInput("again", 1);
    EXPECT_EQ(owner.requests.size(), 1u);
    EXPECT_TRUE(dlg->ChatPane()->ChatView()->toPlainText().contains(
        QString::fromStdString("请先休息一会吧，3秒后再试^_^")));
    // A phrase is held by the same gate; once it opens, a man's phrase 3 goes as 103.
    dlg->OnMessage(WM_TIPLINK_NUMBER, 8, 3);
    EXPECT_EQ(owner.requests.size(), 1u);
    now += 3;
    const std::string phrase = "hurry up";
    dlg->OnMessage(WM_TIPLINK_NUMBER, 8, 3);
    ASSERT_EQ(owner.requests.size(), 2u);
    EXPECT_EQ(owner.requests[1], "chat 99 8 我 " + std::to_string(kUserId) + " 0 103 " + phrase);
    // A woman's phrase keeps its number.
    owner.players[{99, kUserId}].flag = '0';
    now += 5;
    dlg->OnPhraseChosen(8, 3);
    EXPECT_EQ(owner.requests.back(), "chat 99 8 我 " + std::to_string(kUserId) + " 0 3 " + phrase);
}

TEST_F(GameDlgTest, FaceGoesIntoTheInputLineOpeningIt) {
    Install("facer");
    owner.AddRoom(100, ROOMTYPE_TABLE, "facer");
    auto dlg = Open(100);
    dlg->show();
    ASSERT_TRUE(dlg->InputLine()->isHidden());
    ChooseFace(*dlg, 12);
    EXPECT_FALSE(dlg->InputLine()->isHidden());
    ChooseFace(*dlg, 3);
    EXPECT_EQ(dlg->InputLine()->findChild<QLineEdit*>()->text().toStdString(), "[:12][:3]");
}

TEST_F(GameDlgTest, StripCommands) {
    Install("strip");
    owner.AddRoom(101, ROOMTYPE_TABLE, "strip");
    owner.AddRoom(102, ROOMTYPE_MATCH, "strip");
    auto dlg = Open(101);
    dlg->show();
    GameMsg(*dlg, "pane 0 0");  // the module keeps the pane closed: the strip offers opening
    ClickStripButton(*dlg, CBtnDlg::kOpenInfo);
    EXPECT_TRUE(dlg->ChatPane()->isVisible());
    ClickStripButton(*dlg, CBtnDlg::kCloseInfo);
    EXPECT_FALSE(dlg->ChatPane()->isVisible());
    ClickStripButton(*dlg, CBtnDlg::kSay);
    EXPECT_TRUE(dlg->InputLine()->isVisible());
    ClickStripButton(*dlg, CBtnDlg::kSay);
    EXPECT_FALSE(dlg->InputLine()->isVisible());
    // The picker twice: shown left of the strip, 30 pixels above its bottom; then hidden.
    ClickStripButton(*dlg, CBtnDlg::kFace);
    ASSERT_TRUE(dlg->FacePicker()->isVisible());
    const QRect strip = dlg->Strip()->frameGeometry();
    EXPECT_EQ(dlg->FacePicker()->x() + dlg->FacePicker()->width(), strip.left());
    EXPECT_EQ(dlg->FacePicker()->y() + dlg->FacePicker()->height(),
              strip.top() + strip.height() - 30);
    ClickStripButton(*dlg, CBtnDlg::kFace);
    EXPECT_FALSE(dlg->FacePicker()->isVisible());
    dlg->OnChatMsg(1, "bob", 0, "line", 0, 0);
    ClickStripButton(*dlg, CBtnDlg::kClear);
    EXPECT_TRUE(dlg->ChatPane()->ChatView()->toPlainText().trimmed().isEmpty());

    // A match room has neither the input line nor the picker.
    auto match = Open(102);
    match->show();
    ClickStripButton(*match, CBtnDlg::kSay);
    ClickStripButton(*match, CBtnDlg::kFace);
    EXPECT_FALSE(match->InputLine()->isVisible());
    EXPECT_FALSE(match->FacePicker()->isVisible());
}

TEST_F(GameDlgTest, PlayerMenuCommands) {
    Install("kicker");
    owner.AddRoom(103, ROOMTYPE_TABLE, "kicker");
    owner.SetUserStatus(103, 0);
    const int64_t other = (int64_t(3) << 32) | 2003;
    owner.players[{103, other}] = RoomPlayerInfo{};
    owner.players[{103, other}].value3 = 2;
    auto dlg = Open(103);
    struct Case {
        int64_t target;
        int command, myVip, targetStatus;
        const char* box;  // nullptr: the kick is sent
    } cases[] = {
        {kUserId, 1, 3, 0, "不能加自己为好友"},
        {other, 1, 3, 0, "该功能正在开发中，敬请期待"},
        {kUserId, 3, 3, 0, "不能把自己加入黑名单"},
        {kUserId, 5, 3, 0, "不能把自己踢出桌子"},
        {other, 5, 0, 0, "只有会员才能使用该功能"},
        {other, 5, 3, 4, "玩家正在游戏，不能使用该功能"},
        {other, 5, 2, 0, "用户会员等级较高，不能使用该功能"},
        {other, 5, 3, 0, nullptr},
    };
    for (const auto& c : cases) {
        owner.boxes.clear();
        owner.requests.clear();
        owner.vipLevel = c.myVip;
        owner.players[{103, other}].game.status = c.targetStatus;
        PlayerMenuChoice choice{static_cast<int>(c.target & 0xffffffff),
                                static_cast<int>(c.target >> 32), c.command};
        // Every command the menu's message can carry, of which this window's menu offers only
        // the kick, and that to a member on another player (its click: PlayerListNotices).
        dlg->OnMessage(WM_LOBBY_PLAYERMENU, 0, reinterpret_cast<LPARAM>(&choice));
        if (c.box != nullptr) {
            EXPECT_EQ(owner.boxes,
                      (std::vector<Box>{{MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, c.box, 0}}))
                << c.box;
            EXPECT_TRUE(owner.requests.empty()) << c.box;
        } else {
            EXPECT_TRUE(owner.boxes.empty());
            EXPECT_EQ(owner.requests,
                      std::vector<std::string>{"act 103 2 " + std::to_string(other)});
        }
    }
}

TEST_F(GameDlgTest, PhraseListOpensAboveTheStripAndAClickSendsThePhrase) {
    Install("phraser");
    fs::copy_file(BinaryDir() + "/games/testgame/pun.ini", home / "games/phraser/pun.ini");
    owner.AddRoom(104, ROOMTYPE_TABLE, "phraser");
    owner.SetUserStatus(104, 0);
    owner.players[{104, kUserId}].nickname = "我";
    owner.players[{104, kUserId}].flag = '1';
    auto dlg = Open(104);
    dlg->show();
    ClickStripButton(*dlg, CBtnDlg::kPhrase);
    CTipDlg* tip = dlg->Tip();
    ASSERT_TRUE(tip->isVisible());
    ASSERT_EQ(tip->TextItems().size(), 4u);
    EXPECT_EQ(tip->LinkKind(), 3);
    // Row i: (10, 22 i + 10) to (GBK bytes / 2 * 13 + 10, 22 i + 23); the link is its number.
    const TipTextItem& second = tip->TextItems().at(1);
    EXPECT_EQ(second.text, "你的牌打得太好了");
    EXPECT_EQ(second.rect, (Rect{10, 32, 8 * 13 + 10, 45}));
    EXPECT_EQ(second.colour, 0x5289A0u);
    EXPECT_EQ(second.link, "1");
    int w = 0;
    for (const auto& [n, item] : tip->TextItems()) w = std::max(w, item.rect.right);
    // Its bottom-right corner is the strip's left edge, 32 pixels above the strip's bottom.
    const QRect strip = dlg->Strip()->frameGeometry();
    EXPECT_EQ(tip->geometry(),
              QRect(strip.left() - w - 5, strip.top() + strip.height() - 32 - (3 * 22 + 23) - 10,
                    w + 5, 3 * 22 + 23 + 10));
    // A click on the second phrase (hovered first) says it with a man's voice.
    Testing::MoveTo(tip, QPoint(20, 38));
    Testing::Click(tip, QPoint(20, 38));
    EXPECT_EQ(owner.requests, std::vector<std::string>{"chat 104 8 我 " + std::to_string(kUserId) +
                                                       " 0 101 你的牌打得太好了"});
    // Without phrases nothing opens.
    dlg->LoadPhrases("nosuchgame");
    tip->hide();
    ClickStripButton(*dlg, CBtnDlg::kPhrase);
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(GameDlgTest, PlayerListNotices) {
    Install("lister");
    owner.AddRoom(105, ROOMTYPE_TABLE, "lister");
    owner.AddRoom(106, ROOMTYPE_NOTABLE, "lister");
    const int64_t other = (int64_t(3) << 32) | 2005;
    for (int room : {105, 106}) {
        owner.SetUserStatus(room, 0);
        RoomPlayerInfo bob{};
        bob.areaId = 3;
        bob.userNumber = 2005;
        bob.nickname = "bob";
        bob.game.score = 120;
        owner.players[{room, other}] = bob;
    }
    auto dlg = Open(105);
    dlg->show();
    dlg->ChatPane()->move(500, 100);
    dlg->ChatPane()->show();
    // The list's notices as the pane passes them on (the pane's own test clicks its rows): the
    // menu and the card open at the pointer's place as the system reports it (QCursor::pos),
    // which input entered through the window system does not move.
    auto notify = [&](CGameDlg& d, int64_t key, int code) {
        d.OnMessage(WM_PLAYERLISTNOTIFY, reinterpret_cast<WPARAM>(&key), code);
    };

    // Right click: the kick menu only for a VIP on another player in a table room.
    struct Menu {
        int vip;
        int64_t key;
        bool shown;
    } menus[] = {{0, other, false}, {2, kUserId, false}, {2, other, true}};
    for (const Menu& m : menus) {
        dlg->PlayerMenu()->hide();
        owner.vipLevel = m.vip;
        QCursor::setPos(700, 400);
        notify(*dlg, m.key, 2);
        EXPECT_EQ(dlg->PlayerMenu()->isVisible(), m.shown) << m.vip << " " << m.key;
    }
    ASSERT_EQ(dlg->PlayerMenu()->Rows().size(), 1u);
    EXPECT_EQ(dlg->PlayerMenu()->Rows()[0].text, "踢出桌子");
    EXPECT_EQ(dlg->PlayerMenu()->Rows()[0].id, 5);
    const QRect menu = dlg->PlayerMenu()->geometry();
    EXPECT_EQ(menu.topLeft() + QPoint(menu.width(), menu.height()), QPoint(698, 398));
    // Its choice comes back with the player: the kick goes out.
    owner.players[{105, other}].value3 = 0;
    Testing::Click(dlg->PlayerMenu(), QPoint(30, 12));
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.requests, std::vector<std::string>{"act 105 2 " + std::to_string(other)});
    auto noKick = Open(106);
    owner.vipLevel = 2;
    notify(*noKick, other, 2);
    EXPECT_FALSE(noKick->PlayerMenu()->isVisible());

    // Double click: the nickname at the end of the input line, which stays closed.
    notify(*dlg, other, 3);
    EXPECT_EQ(dlg->InputLine()->findChild<QLineEdit*>()->text().toStdString(), "bob");
    EXPECT_TRUE(dlg->InputLine()->isHidden());

    // Moving onto a row shows nothing until a hover opened the card.
    CTipDlg* tip = dlg->Tip();
    notify(*dlg, other, 5);
    EXPECT_FALSE(tip->isVisible());
    notify(*dlg, other, 4);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->TextItems().at(tip->ImageItems().size()).text, "昵称: bob");
    // Left of the pane, 25 below its top.
    EXPECT_EQ(tip->geometry().right() + 1, dlg->ChatPane()->frameGeometry().left());
    EXPECT_EQ(tip->y(), dlg->ChatPane()->frameGeometry().top() + 25);
    // Another row refreshes it; leaving the rows hides it after 500 ms.
    owner.players[{105, kUserId}].nickname = "我";
    notify(*dlg, kUserId, 5);
    EXPECT_EQ(tip->TextItems().at(tip->ImageItems().size()).text, "昵称: 我");
    notify(*dlg, kUserId, 6);
    EXPECT_TRUE(tip->IsHideTimerRunning());
    // With the menu open, a hover shows no card.
    tip->hide();
    dlg->PlayerMenu()->show();
    notify(*dlg, other, 4);
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(GameDlgTest, TheCardGoesWhenThePointerLeavesItWhereverItLanded) {
    Install("carder");
    owner.AddRoom(108, ROOMTYPE_TABLE, "carder");
    owner.SetUserStatus(108, 0);
    const int64_t other = (int64_t(3) << 32) | 2008;
    RoomPlayerInfo bob{};
    bob.areaId = 3;
    bob.userNumber = 2008;
    bob.nickname = "bob";
    owner.players[{108, other}] = bob;
    auto dlg = Open(108);
    dlg->setGeometry(100, 100, 801, 601);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->ChatPane()->move(600, 150);
    dlg->ChatPane()->show();
    CTipDlg* tip = dlg->Tip();
    tip->SetHideDelay(50);
    // The card as a hover on bob's row of the pane's list opens it (the pane's own test hovers
    // its rows); the pointer comes onto one of its lines, then goes onto the game window.
    int64_t key = other;
    for (const QPoint landing : {QPoint(100, 15), QPoint(30, 120)}) {
        dlg->OnMessage(WM_PLAYERLISTNOTIFY, reinterpret_cast<WPARAM>(&key), 4);
        ASSERT_TRUE(tip->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
        Testing::MoveTo(tip, landing);
        Testing::MoveTo(tip, landing + QPoint(1, 1));
        ASSERT_NE(tip->HoverItem(), -1);
        Testing::MoveTo(dlg.get(), QPoint(200, 300));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->isVisible(); }, 5000))
            << "the card stays after the pointer left it from (" << landing.x() << ", "
            << landing.y() << ")";
    }
}

TEST_F(GameDlgTest, PropsMenuOpensNearTheCursorAndUsesTheProp) {
    Install("props");
    owner.AddRoom(107, ROOMTYPE_TABLE, "props");
    owner.bag = {{1, 3}, {6, 1}};
    const int64_t other = (int64_t(3) << 32) | 2007;
    auto dlg = Open(107);
    dlg->setGeometry(100, 100, 801, 601);
    dlg->show();
    // Near the bottom-right corner it opens above and left of the cursor.
    QCursor::setPos(880, 680);
    dlg->ShowPropMenu(other, 0);
    CCartoonListDlg* list = dlg->PropsList();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->Rows().size(), 7u);
    EXPECT_EQ(list->Rows()[0].text, "赠送鲜花(3)");
    EXPECT_EQ(list->Rows()[1].text, "魔法猪头(0)");
    EXPECT_EQ(list->Rows()[6].text, "燃放烟花(1)");
    EXPECT_EQ(list->geometry().bottomRight() + QPoint(1, 1), QPoint(875, 675));
    // In the open it opens below and right.
    QCursor::setPos(200, 200);
    dlg->ShowPropMenu(other, 0);
    EXPECT_EQ(list->pos(), QPoint(205, 205));

    // A flower goes to the player; a firework (row 7) to nobody.
    Testing::Click(list, QPoint(40, 12));
    QCoreApplication::processEvents();
    dlg->ShowPropMenu(other, 0);
    Testing::Click(list, QPoint(40, 6 * 20 + 12));
    QCoreApplication::processEvents();
    const std::vector<std::string> expected = {"prop 107 1 " + std::to_string(other),
                                               "prop 107 6 0"};
    EXPECT_EQ(owner.requests, expected);
}

// Whether the sign drawn inside a button's border encloses a hollow: a pixel of the face that
// meets the sign in all four directions, as the open lens of a camera does and a cross never.
bool SignEnclosesAHollow(const QImage& shot, const Rect& button) {
    const QRect inside = button.ToQRect().adjusted(2, 2, -2, -2);
    const auto ink = [&](int x, int y) {
        const QColor face = shot.pixelColor(inside.left(), y), c = shot.pixelColor(x, y);
        return std::abs(c.red() - face.red()) + std::abs(c.green() - face.green()) +
                   std::abs(c.blue() - face.blue()) >
               90;
    };
    const auto meets = [&](int x, int y, int dx, int dy) {
        for (x += dx, y += dy; inside.contains(x, y); x += dx, y += dy) {
            if (ink(x, y)) return true;
        }
        return false;
    };
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (!ink(x, y) && meets(x, y, 1, 0) && meets(x, y, -1, 0) && meets(x, y, 0, 1) &&
                meets(x, y, 0, -1)) {
                return true;
            }
        }
    }
    return false;
}

// The screenshot title button shows a camera, not a sign a player would take for another.
TEST_F(GameDlgTest, TheScreenshotButtonShowsACamera) {
    CGameDlg dlg(owner);
    dlg.BuildControls(TestGameSkin(), 1);
    dlg.move(10, 10);
    dlg.show();
    const QImage shot = Testing::ScreenImage(&dlg);
    EXPECT_TRUE(SignEnclosesAHollow(shot, dlg.Buttons()->GetButtonRect(CGameDlg::kCutButton)));
    for (const int id : {CGameDlg::kCloseButton, CGameDlg::kMinButton}) {
        EXPECT_FALSE(SignEnclosesAHollow(shot, dlg.Buttons()->GetButtonRect(id))) << id;
    }
    Testing::SaveScreenIfFailed(&dlg);
}

}  // namespace
