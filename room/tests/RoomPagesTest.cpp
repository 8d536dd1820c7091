// The room page and its two box pages: where the boxes of the game classes and of the rooms lie
// and how they page, what a box shows, what the mouse on them posts, and the road of entering a
// room through the real update proxy, which reads a module catalogue and the installed versions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowMessage.h"
#include "room/ClassShowWnd.h"
#include "room/RoomWnd.h"
#include "room/RoomWndEx.h"
#include "room/tests/RoomOwnerRecorder.h"
#include "room/tests/RoomSkin.h"
#include "room/tests/RoomWindowInput.h"
#include "skin/IBtnGroup.h"
#include "skin/tests/OwnerRecorder.h"
#include "skin/tests/Pixels.h"
#include "testing/ProgramDir.h"
#include "testing/WindowSystem.h"
#include "testing/ZipWriter.h"
#include "update/RefreshkitProxy.h"
#include "updater/Core/VersionsFile.h"
#include "util/CodePage.h"

namespace {

const QColor kBackground(30, 40, 50);
const QColor kHighlight(250, 250, 0);
const QColor kClassPicture(0, 200, 200);

// The pages' skin: a background, a 140 x 100 class box, a 236 x 145 room box and the buttons.
void WriteRoomSkin(const RoomTest::SkinFolder& skin) {
    skin.Strip("bkg.png", 571, 520, 1, {kBackground});
    skin.Strip("bkg_room.png", 571, 520, 1, {kBackground});
    skin.Strip("box.png", 140, 100, 1, {kHighlight});
    skin.Strip("class_type.png", 24, 24, 2, {QColor(255, 0, 0), QColor(0, 0, 255)});
    skin.Strip("room_box.png", 236, 145, 1, {kHighlight});
    skin.Strip("type.png", 236, 145, 3,
               {QColor(200, 180, 160), QColor(160, 180, 200), QColor(180, 200, 160)});
    for (const char* button : {"btn_indexback.png", "btn_indexnext.png", "btn_rule.png"}) {
        skin.Strip(button, 20, 40, 4, RoomTest::StateColours(200));
    }
    skin.Strip("../common/btn_back.png", 60, 24, 4, RoomTest::StateColours(150));
    skin.Ini("[roomwnd]\r\nnamecolor=10,10,10\r\nvalcolor=200,0,0\r\ntitlenamecolor=1,2,3\r\n");
}

std::vector<GameClassInfo> Classes(int first, int count) {
    std::vector<GameClassInfo> classes;
    for (int i = 0; i < count; ++i) {
        GameClassInfo cls;
        cls.id = first + i;
        cls.classname = "class " + std::to_string(first + i);
        classes.push_back(cls);
    }
    return classes;
}

// Presses at one point and releases at another, as a hand does.
void PressAndRelease(QWidget* page, QPoint down, QPoint up) {
    Testing::MoveTo(page, down);
    Testing::Press(page, down);
    Testing::MoveTo(page, up);
    Testing::Release(page, up);
}

using RoomTest::Centre;
using RoomTest::ClickButton;

class ClassPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteRoomSkin(skin);
        page = std::make_unique<CClassShowWnd>(&roomPage);
        page->BuildControls(skin.Path());
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void TearDown() override { Testing::SaveScreenIfFailed(page.get()); }
    // The WM_SHOWROOMLIST class ids posted so far.
    std::vector<int> Posted() {
        QCoreApplication::processEvents();
        std::vector<int> ids;
        for (const SkinTest::Received& r : roomPage.got) {
            if (r.id == WM_SHOWROOMLIST) ids.push_back(static_cast<int>(r.wParam));
        }
        return ids;
    }

    RoomTest::SkinFolder skin{"room"};
    SkinTest::OwnerRecorder roomPage;
    std::unique_ptr<CClassShowWnd> page;
};

TEST_F(ClassPageTest, BoxesLieThreeToARowAndTwelveToAPage) {
    EXPECT_EQ(page->size(), QSize(571, 520));
    const struct {
        int count;
        int pages;
        bool buttons;
    } cases[] = {{0, 1, false}, {12, 1, false}, {13, 2, true}, {25, 3, true}};
    for (const auto& c : cases) {
        page->ClearItems();
        page->SetItems(Classes(1, c.count));
        EXPECT_EQ(page->PageCount(), c.pages) << c.count;
        EXPECT_EQ(page->Buttons()->IsButtonVisible(CClassShowWnd::kPreviousPage), c.buttons);
        EXPECT_EQ(page->Buttons()->IsButtonVisible(CClassShowWnd::kNextPage), c.buttons);
    }
    page->ClearItems();
    page->SetItems(Classes(1, 13));
    const std::vector<ClassBox>& boxes = page->Boxes();
    ASSERT_EQ(boxes.size(), 13u);
    EXPECT_EQ(boxes[0].rect, (Rect{41, 32, 181, 132}));
    EXPECT_EQ(boxes[1].rect.left, 188);
    EXPECT_EQ(boxes[2].rect.left, 335);
    EXPECT_EQ(boxes[3].rect.top, 140);
    EXPECT_EQ(boxes[11].rect, (Rect{335, 356, 475, 456}));
    EXPECT_EQ(boxes[12].rect, (Rect{41, 32, 181, 132}));  // the first of page 2
    // Two more stay on the grid of the second page.
    page->SetItems(Classes(20, 2));
    ASSERT_EQ(page->Boxes().size(), 15u);
    EXPECT_EQ(page->Boxes()[13].rect.left, 188);
    EXPECT_EQ(page->Boxes()[14].rect, (Rect{335, 32, 475, 132}));
    EXPECT_EQ(page->PageCount(), 2);
}

TEST_F(ClassPageTest, PageButtonsTurnWithinTheRangeAndAShrunkListBringsThePageBack) {
    page->SetItems(Classes(1, 13));
    ClickButton(page.get(), CClassShowWnd::kPreviousPage);
    EXPECT_EQ(page->Page(), 0);
    ClickButton(page.get(), CClassShowWnd::kNextPage);
    EXPECT_EQ(page->Page(), 1);
    ClickButton(page.get(), CClassShowWnd::kNextPage);
    EXPECT_EQ(page->Page(), 1);
    // The second page shows the thirteenth class only: a click on its place posts it.
    PressAndRelease(page.get(), QPoint(50, 40), QPoint(50, 40));
    EXPECT_EQ(Posted(), std::vector<int>{13});
    page->ClearItems();
    page->SetItems(Classes(1, 3));
    EXPECT_EQ(page->Page(), 0);
}

TEST_F(ClassPageTest, TheReleaseDecidesAndAReleaseOffTheBoxesPostsNothing) {
    page->SetItems(Classes(7, 12));
    const std::vector<ClassBox>& boxes = page->Boxes();
    // Pressed on one box and released on another: the second one's class.
    PressAndRelease(page.get(), Centre(boxes[0].rect), Centre(boxes[4].rect));
    EXPECT_EQ(Posted(), std::vector<int>{11});
    EXPECT_EQ(boxes[4].state, BOX_HOVER);
    EXPECT_EQ(boxes[0].state, BOX_NORMAL);
    // Pressed on a box, moved off and released between the boxes.
    roomPage.got.clear();
    PressAndRelease(page.get(), Centre(boxes[1].rect), QPoint(184, 60));
    EXPECT_TRUE(Posted().empty());
    for (const ClassBox& box : boxes) EXPECT_EQ(box.state, BOX_NORMAL) << box.classId;
}

TEST_F(ClassPageTest, ABoxDrawsItsPictureBadgeAndHighlight) {
    auto picture = std::make_shared<QImage>(60, 40, QImage::Format_ARGB32);
    picture->fill(kClassPicture);
    std::vector<GameClassInfo> classes = Classes(1, 2);
    classes[0].image = picture;
    classes[0].type = 2;
    page->SetItems(classes);
    Testing::MoveTo(page.get(), Centre(page->Boxes()[1].rect));
    const QImage shot = Testing::ScreenImage(page.get());
    // The picture centred in the first box, the second badge frame at its corner.
    EXPECT_EQ(shot.pixelColor(111, 82), kClassPicture);
    EXPECT_EQ(shot.pixelColor(79, 60), kBackground);
    EXPECT_EQ(shot.pixelColor(45, 36), QColor(0, 0, 255));
    // The box under the mouse is highlighted; the first is not.
    EXPECT_EQ(shot.pixelColor(200, 40), kHighlight);
    EXPECT_NE(shot.pixelColor(50, 120), kHighlight);
}

class RoomListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteRoomSkin(skin);
        page = std::make_unique<CRoomWndEx>(&owner, &roomPage);
        page->BuildControls(skin.Path());
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void TearDown() override { Testing::SaveScreenIfFailed(page.get()); }
    // A class of count rooms; the keys are 100, 101, ...; every third a match.
    void FileClass(int classId, int count) {
        GameClassInfo cls;
        cls.id = classId;
        cls.classname = "斗地主";
        cls.rulelink = "http://rules.example/ddz";
        std::vector<int32_t> keys;
        for (int i = 0; i < count; ++i) {
            RoomInfo room;
            room.roomid = 100 + i;
            room.itemid = 900 + i;
            room.roomtype = i % 3 == 2 ? ROOMTYPE_MATCH : ROOMTYPE_TABLE;
            const int key = room.roomtype == ROOMTYPE_MATCH ? room.itemid : room.roomid;
            room.roomname = "房间" + std::to_string(i);
            room.ratio = "100";
            room.needgold = "5000";
            room.online = 12;
            room.total = 300;
            room.expterm = "满50人";
            room.expreward = "话费";
            owner.store.AddRoomInfo(key, room);
            keys.push_back(key);
        }
        owner.store.SetGameClass(cls, keys);
    }
    std::vector<int> Posted(UINT id) {
        QCoreApplication::processEvents();
        std::vector<int> got;
        for (const SkinTest::Received& r : roomPage.got) {
            if (r.id == id) got.push_back(static_cast<int>(r.wParam));
        }
        return got;
    }

    RoomTest::SkinFolder skin{"room"};
    RoomTest::RoomOwnerRecorder owner;
    SkinTest::OwnerRecorder roomPage;
    std::unique_ptr<CRoomWndEx> page;
};

TEST_F(RoomListTest, BoxesLieTwoToARowAndSixToAPage) {
    const struct {
        int count;
        int pages;
        bool buttons;
    } cases[] = {{5, 1, false}, {6, 1, false}, {7, 2, true}, {13, 3, true}};
    for (const auto& c : cases) {
        FileClass(c.count, c.count);
        page->ClearRooms();
        page->LoadRooms(c.count);
        EXPECT_EQ(page->PageCount(), c.pages) << c.count;
        EXPECT_EQ(page->Buttons()->IsButtonVisible(CRoomWndEx::kPreviousPage), c.buttons);
        EXPECT_EQ(page->Buttons()->IsButtonVisible(CRoomWndEx::kNextPage), c.buttons);
    }
    FileClass(7, 7);
    page->ClearRooms();
    page->LoadRooms(7);
    const std::vector<RoomBox>& boxes = page->Boxes();
    ASSERT_EQ(boxes.size(), 7u);
    EXPECT_EQ(boxes[0].rect, (Rect{42, 45, 278, 190}));
    EXPECT_EQ(boxes[1].rect.left, 291);
    EXPECT_EQ(boxes[2].rect.top, 198);
    EXPECT_EQ(boxes[5].rect, (Rect{291, 351, 527, 496}));
    EXPECT_EQ(boxes[6].rect, (Rect{42, 45, 278, 190}));
    EXPECT_EQ(page->ClassId(), 7);
}

TEST_F(RoomListTest, WhatABoxSaysByRoomType) {
    RoomBox table = CRoomWndEx::MakeBox(owner.store.GetRoomInfo(0));
    RoomInfo room;
    room.roomname = "新手场";
    room.roomtype = ROOMTYPE_TABLE;
    room.ratio = "100";
    room.needgold = "5000";
    room.online = 12;
    room.total = 300;
    table = CRoomWndEx::MakeBox(room);
    table.rect = Rect{42, 45, 278, 190};
    room.roomtype = ROOMTYPE_MATCH;
    room.expterm = "满50人开赛";
    room.expreward = "100元宝";
    RoomBox match = CRoomWndEx::MakeBox(room);
    match.rect = table.rect;

    struct Expected {
        std::string text;
        Rect rect;
    };
    const std::vector<Expected> forTable = {
        {"新手场", {72, 75, 252, 90}},    {"底注：", {72, 99, 137, 114}},
        {"100", {112, 100, 257, 115}},    {"限制：", {72, 123, 137, 138}},
        {"5000", {112, 124, 257, 139}},   {"人数：", {72, 146, 137, 161}},
        {"12/300", {112, 147, 257, 162}},
    };
    const std::vector<Expected> forMatch = {
        {"新手场", {72, 75, 252, 90}},        {"报名费用：", {72, 99, 137, 114}},
        {"5000", {140, 100, 285, 115}},       {"开赛条件：", {72, 123, 137, 138}},
        {"满50人开赛", {140, 124, 285, 139}}, {"比赛奖励：", {72, 146, 137, 161}},
        {"100元宝", {140, 147, 285, 162}},
    };
    for (const auto& [box, expected] : {std::pair{table, forTable}, std::pair{match, forMatch}}) {
        const std::vector<RoomBoxText> texts = CRoomWndEx::BoxTexts(box);
        ASSERT_EQ(texts.size(), expected.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].text, expected[i].text) << i;
            EXPECT_EQ(texts[i].rect, expected[i].rect) << expected[i].text;
            // Labels and the name in namecolor, values in valcolor.
            EXPECT_EQ(texts[i].value, i > 0 && i % 2 == 0) << expected[i].text;
        }
    }
    // A room of the list that the store lacks is a default box: type 0, empty texts.
    const std::vector<RoomBoxText> unknown =
        CRoomWndEx::BoxTexts(CRoomWndEx::MakeBox(owner.store.GetRoomInfo(12345)));
    EXPECT_EQ(unknown[1].text, "报名费用：");
    EXPECT_EQ(unknown[2].text, "");
}

TEST_F(RoomListTest, TheValuesAreDrawnInTheirColour) {
    FileClass(3, 1);
    page->LoadRooms(3);
    const QImage shot = Testing::ScreenImage(page.get());
    // "12/300" of the first box: red value pixels in its rectangle, none in the label column.
    EXPECT_GT(SkinTest::CountNear(shot, QRect(112, 147, 60, 15), QColor(200, 0, 0), 60), 5);
    EXPECT_EQ(SkinTest::CountNear(shot, QRect(72, 146, 38, 15), QColor(200, 0, 0), 60), 0);
    EXPECT_EQ(page->ValueColour(), RGB(200, 0, 0));
    EXPECT_EQ(page->TitleColour(), RGB(1, 2, 3));
}

TEST_F(RoomListTest, AReleasePostsTheRoomKeyAndAMovedOffPressNothing) {
    FileClass(4, 3);  // 100, 101 tables, item 902 a match
    page->LoadRooms(4);
    const std::vector<RoomBox>& boxes = page->Boxes();
    PressAndRelease(page.get(), Centre(boxes[1].rect), Centre(boxes[1].rect));
    PressAndRelease(page.get(), Centre(boxes[2].rect), Centre(boxes[2].rect));
    EXPECT_EQ(Posted(WM_ENTERROOM), (std::vector<int>{101, 902}));
    roomPage.got.clear();
    PressAndRelease(page.get(), Centre(boxes[0].rect), QPoint(285, 100));
    EXPECT_TRUE(Posted(WM_ENTERROOM).empty());
    for (const RoomBox& box : boxes) EXPECT_EQ(box.state, BOX_NORMAL) << box.roomId;
    // The online count follows the store.
    RoomInfo room = owner.store.GetRoomInfo(902);
    room.online = 77;
    owner.store.UpdateRoomInfo(902, room);
    page->RefreshRooms();
    EXPECT_EQ(page->Boxes()[2].playersNow, 77);
    EXPECT_EQ(page->Boxes()[0].playersNow, 12);
}

// A room list built and filled but never shown holds none of its pictures; shown, it takes
// those it draws; hidden, it lets them go, and shown again it paints the same.
TEST_F(RoomListTest, PicturesAreDecodedWhenThePagePaintsAndLetGoWhenItHides) {
    FileClass(6, 2);
    CRoomWndEx unshown(&owner, &roomPage);
    unshown.BuildControls(skin.Path());
    unshown.LoadRooms(6);
    ASSERT_EQ(unshown.Boxes().size(), 2u);
    EXPECT_EQ(unshown.Boxes()[1].rect, (Rect{291, 45, 527, 190}));
    EXPECT_FALSE(unshown.IsBackgroundDecoded());
    EXPECT_FALSE(unshown.HoldsBoxPictures());
    unshown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&unshown));
    Testing::MoveTo(&unshown, Centre(unshown.Boxes()[1].rect));
    const QImage first = Testing::ScreenImage(&unshown);
    EXPECT_EQ(first.pixelColor(300, 50), kHighlight);  // the box under the mouse
    EXPECT_TRUE(unshown.IsBackgroundDecoded());
    EXPECT_TRUE(unshown.HoldsBoxPictures());
    unshown.hide();
    EXPECT_FALSE(unshown.IsBackgroundDecoded());
    EXPECT_FALSE(unshown.HoldsBoxPictures());
    unshown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&unshown));
    EXPECT_EQ(Testing::ScreenImage(&unshown), first);
}

TEST_F(RoomListTest, BackAndRuleButtons) {
    FileClass(5, 1);
    page->LoadRooms(5);
    ClickButton(page.get(), CRoomWndEx::kBack);
    EXPECT_EQ(Posted(WM_SHOWCLASSLIST).size(), 1u);
    ClickButton(page.get(), CRoomWndEx::kRule);
    EXPECT_EQ(owner.links, std::vector<std::string>{"http://rules.example/ddz"});
}

// The room page over its real pages, with the real proxy.
class RoomWndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteRoomSkin(skin);
        {
            testzip::Writer zip(home.File("versioncombine.zip"));
            zip.Add("versioncombine.xml",
                    Utf8ToAnsi("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<modules>\n"
                               "  <module key=\"ddz\" name=\"斗地主\"><versions version=\"3\" "
                               "checksum=\"abc\"/></module>\n"
                               "  <module key=\"xq\" name=\"象棋\"><versions version=\"2\" "
                               "checksum=\"new\"/></module>\n</modules>\n"));
            ASSERT_TRUE(zip.Close());
        }
        VersionsFile versions(home.File("config/versions.dat"), 1);
        ASSERT_EQ(versions.Write("ddz", "3", "abc"), 1);
        ASSERT_EQ(versions.Write("xq", "1", "old"), 1);
        proxy.reset(new Refreshkit::RefreshkitProxy());
        ASSERT_EQ(proxy->Start(), 1);
        proxy->SetLowerCaseKeys(1);
        ASSERT_EQ(proxy->LoadVersionCombine(home.File("versioncombine.zip")), 1);
        owner.proxy = proxy.get();

        File(1, ROOMTYPE_TABLE, "ddz");
        File(2, ROOMTYPE_NOTABLE, "ddz");
        File(3, ROOMTYPE_MATCH, "ddz");
        File(4, ROOMTYPE_TABLE, "nosuchgame");
        File(5, ROOMTYPE_TABLE, "xq");
        GameClassInfo ready{};
        ready.id = 10;
        ready.classname = "斗地主";
        owner.store.SetGameClass(ready, {1, 2, 903, 4, 5});
        GameClassInfo coming{};
        coming.id = 11;
        coming.type = 1;
        coming.classname = "麻将";
        owner.store.SetGameClass(coming, {});

        room = std::make_unique<CRoomWnd>(&owner);
        room->BuildControls(skin.Path());
        // The main window fills the class page with the game list.
        room->ClassPage()->SetItems(
            {owner.store.GetGameClassInfo(10), owner.store.GetGameClassInfo(11)});
        room->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(room.get()));
    }
    void TearDown() override {
        Testing::SaveScreenIfFailed(room.get());
        room.reset();
        proxy.reset();
    }
    // The player clicks the box of a class on the class page.
    void ClickClass(int classId) {
        for (const ClassBox& box : room->ClassPage()->Boxes()) {
            if (box.classId == classId) return Click(room->ClassPage(), box.rect);
        }
        ADD_FAILURE() << "no box of class " << classId;
    }
    // The player clicks the box of a room on the room list.
    void ClickRoom(int key) {
        for (const RoomBox& box : room->RoomListPage()->Boxes()) {
            if (box.Key() == key) return Click(room->RoomListPage(), box.rect);
        }
        ADD_FAILURE() << "no box of room " << key;
    }
    void ClickBack() { ClickButton(room->RoomListPage(), CRoomWndEx::kBack); }
    static void Click(QWidget* page, const Rect& box) {
        Testing::MoveTo(page, Centre(box));
        Testing::Click(page, Centre(box));
    }
    void File(int n, int type, const std::string& key) {
        RoomInfo info;
        info.roomid = n;
        info.itemid = 900 + n;
        info.roomtype = type;
        info.gamekey = key;
        info.gamename = "游戏" + key;
        info.roomname = "房间" + std::to_string(n);
        owner.store.AddRoomInfo(type == ROOMTYPE_MATCH ? info.itemid : n, info);
    }
    LobbyTest::ProgramDir home;
    RoomTest::SkinFolder skin{"room"};
    RoomTest::RoomOwnerRecorder owner;
    struct ProxyRelease {
        void operator()(Refreshkit::RefreshkitProxy* p) const { p->Release(); }
    };
    std::unique_ptr<Refreshkit::RefreshkitProxy, ProxyRelease> proxy;
    std::unique_ptr<CRoomWnd> room;
};

TEST_F(RoomWndTest, EnteringAsksTheProxyFirst) {
    // The module is current: a table room and a room without tables connect, a match room asks
    // the sign-up server; the page stays where it is.
    ClickClass(10);
    ClickRoom(1);
    ClickRoom(2);
    ClickRoom(903);
    EXPECT_EQ(owner.connects, (std::vector<int>{1, 2}));
    EXPECT_EQ(owner.matchRequests, std::vector<int>{903});
    EXPECT_TRUE(owner.boxes.empty());
    EXPECT_EQ(room->CurrentPage(), CRoomWnd::kRoomListPage);
    // Not in the catalogue: told, nothing sent.
    ClickRoom(4);
    ASSERT_EQ(owner.boxes.size(), 1u);
    EXPECT_EQ(owner.boxes[0].text, "无法连接更新服务器");
    EXPECT_EQ(owner.boxes[0].code, MsgBoxCode::Notice);
    EXPECT_EQ(owner.boxes[0].face, 1);
    EXPECT_EQ(owner.boxes[0].buttons, MsgBoxButtons::Ok);
    // Out of date, and no updater can start here to bring it: told, and nothing is sent.
    ClickRoom(5);
    ASSERT_EQ(owner.boxes.size(), 2u);
    EXPECT_EQ(owner.boxes[1].text, "无法开启自动更新进程");
    EXPECT_EQ(owner.boxes[1].code, MsgBoxCode::Notice);
    EXPECT_EQ(owner.connects, (std::vector<int>{1, 2}));
    EXPECT_EQ(owner.matchRequests, std::vector<int>{903});
}

TEST_F(RoomWndTest, WithoutAProxyARoomIsEnteredAtOnce) {
    owner.proxy = nullptr;
    ClickClass(10);
    ClickRoom(5);
    ClickRoom(4);
    EXPECT_EQ(owner.connects, (std::vector<int>{5, 4}));
    EXPECT_TRUE(owner.boxes.empty());
}

TEST_F(RoomWndTest, ThePagesSwitchOnTheirMessages) {
    ASSERT_NE(room->ClassPage(), nullptr);
    ASSERT_NE(room->RoomListPage(), nullptr);
    EXPECT_TRUE(room->ClassPage()->isVisible());
    EXPECT_FALSE(room->RoomListPage()->isVisible());
    EXPECT_EQ(room->size(), QSize(571, 520));

    ClickClass(10);
    EXPECT_EQ(room->CurrentPage(), CRoomWnd::kRoomListPage);
    EXPECT_FALSE(room->ClassPage()->isVisible());
    EXPECT_TRUE(room->RoomListPage()->isVisible());
    EXPECT_EQ(room->RoomListPage()->Title(), "斗地主");
    EXPECT_EQ(room->RoomListPage()->Boxes().size(), 5u);

    // Another page, then back to the list without a class: the boxes it had.
    room->ShowPage(CRoomWnd::kTablePage, GameClassInfo{}, owner.store.GetRoomInfo(1));
    EXPECT_FALSE(room->RoomListPage()->isVisible());
    room->ShowPage(CRoomWnd::kRoomListPage, GameClassInfo{}, RoomInfo{});
    EXPECT_TRUE(room->RoomListPage()->isVisible());
    EXPECT_EQ(room->RoomListPage()->Boxes().size(), 5u);

    // The list's back button leads to the classes.
    ClickBack();
    EXPECT_EQ(room->CurrentPage(), CRoomWnd::kClassPage);
    EXPECT_TRUE(room->ClassPage()->isVisible());
    EXPECT_FALSE(room->RoomListPage()->isVisible());

    // A class still being made is refused and the page kept; the list keeps its class.
    ClickClass(11);
    ASSERT_EQ(owner.boxes.size(), 1u);
    EXPECT_EQ(owner.boxes[0].text, "该游戏正在开发中，敬请期待");
    EXPECT_EQ(room->CurrentPage(), CRoomWnd::kClassPage);
    EXPECT_FALSE(room->RoomListPage()->isVisible());
    EXPECT_EQ(room->RoomListPage()->Title(), "斗地主");

    // Showing the class again builds the list anew, not behind the old boxes.
    ClickClass(10);
    EXPECT_TRUE(room->RoomListPage()->isVisible());
    EXPECT_EQ(room->RoomListPage()->Boxes().size(), 5u);

    // Hiding the page hides the table password prompt.
    room->hide();
    EXPECT_EQ(owner.seatPasswordHides, 1);
}

TEST_F(RoomWndTest, ASkinSwitchReachesEveryPage) {
    ClickClass(10);
    const Rect before = room->RoomListPage()->Boxes()[0].rect;
    RoomTest::SkinFolder other{"room"};
    other.Strip("bkg.png", 400, 300, 1, {QColor(0, 90, 0)});
    other.Strip("bkg_room.png", 400, 300, 1, {QColor(0, 0, 90)});
    other.Strip("room_box.png", 100, 50, 1, {kHighlight});
    other.Ini("[roomwnd]\r\nnamecolor=1,1,1\r\nvalcolor=2,2,2\r\ntitlenamecolor=3,3,3\r\n");
    room->ReloadSkin(other.Path());
    EXPECT_EQ(room->RoomListPage()->ValueColour(), RGB(2, 2, 2));
    EXPECT_EQ(room->RoomListPage()->TitleColour(), RGB(3, 3, 3));
    // The boxes keep their places until the list is built again.
    EXPECT_EQ(room->RoomListPage()->Boxes()[0].rect, before);
    const QImage shot = Testing::ScreenImage(room->RoomListPage());
    EXPECT_EQ(shot.pixelColor(2, 290), QColor(0, 0, 90));
    // The class page's background came from the new folder too. The new folder has no back
    // button to click: the main window turns to the classes.
    room->ShowPage(CRoomWnd::kClassPage, GameClassInfo{}, RoomInfo{});
    const QImage classes = Testing::ScreenImage(room->ClassPage());
    EXPECT_EQ(classes.pixelColor(2, 290), QColor(0, 90, 0));
    ClickClass(10);
    EXPECT_EQ(room->RoomListPage()->Boxes()[1].rect, (Rect{291, 45, 391, 95}));
}

}  // namespace
