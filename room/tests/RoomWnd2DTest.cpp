// The table field's window over real pictures: what it draws where, the animation, the scroll
// bar and the messages a mouse sends to its owner.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "room/RoomWnd2D.h"
#include "room/tests/TableSkin.h"
#include "skin/ScrollWnd.h"
#include "skin/tests/OwnerRecorder.h"
#include "skin/tests/Pixels.h"
#include "testing/WindowSystem.h"

namespace {

using namespace RoomTest;

constexpr int64_t kMe = (int64_t{3} << 32) | 501;
constexpr int64_t kBob = (int64_t{3} << 32) | 502;

Room2DColours Colours() {
    Room2DColours c;
    c.background = RGB(240, 244, 248);
    c.shadow = RGB(10, 20, 230);
    c.name = RGB(0, 0, 0);
    c.vip = RGB(0, 160, 0);
    c.outline = RGB(250, 0, 120);
    return c;
}

// Table i's cell is (180 * (i % 3), 150 * (i / 3)); its centre (cell + 90, cell + 65).
QPoint Centre(int table) { return QPoint(180 * (table % 3) + 90, 150 * (table / 3) + 65); }
// The chairs' offsets from the centre (the test game's room config.ini).
const QPoint kChairs[4] = {{-14, -50}, {50, -14}, {-14, 24}, {-78, -14}};
QPoint ChairCentre(int table, int seat) { return Centre(table) + kChairs[seat] + QPoint(14, 14); }

class RoomWnd2DTest : public ::testing::Test {
  protected:
    void SetUp() override { Build(4); }
    void TearDown() override { Testing::SaveScreenIfFailed(field.get()); }
    void Build(int heads) {
        field = std::make_unique<CRoomWnd2D>();
        field->SetOwner(&owner);
        field->BuildControls(skin.Resource(), heads, Colours(), "宋体,12,0", "宋体,13,0",
                             "宋体,12,0");
        field->resize(541, 477);
        Enter(10, 2);
        field->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(field.get()));
    }
    void Enter(int tables, int mode) {
        field->Init(tables, mode, 55, 4);
        field->LoadTableSkin("testgame");
        field->SetSelfId(kMe);
        field->SetTablesLoaded(true);
    }
    // The drawing of the whole field, also of the rows scrolled out of view: the back buffer
    // as the paint of what shows left it.
    QImage Buffer() {
        Testing::ScreenImage(field.get());
        return field->BackBuffer() != nullptr ? *field->BackBuffer() : QImage();
    }
    QColor At(QPoint p) { return Buffer().pixelColor(p); }
    // The wheel turned towards the player, one notch (one event) at a time.
    void ScrollDown(int notches) {
        for (int i = 0; i < notches; ++i) Testing::Wheel(field.get(), QPoint(100, 100), -1);
    }
    std::vector<SkinTest::Received> Of(UINT id) const {
        std::vector<SkinTest::Received> out;
        for (const auto& r : owner.got) {
            if (r.id == id) out.push_back(r);
        }
        return out;
    }

    TableSkin skin;
    SkinTest::OwnerRecorder owner;
    std::unique_ptr<CRoomWnd2D> field;
};

TEST_F(RoomWnd2DTest, DrawsTablesChairsHeadsMarksAndLocks) {
    // The empty cells of the last row and the column right of the grid show the background.
    EXPECT_EQ(At(QPoint(270, 520)), kFieldBackground);
    EXPECT_EQ(At(QPoint(540, 10)), kFieldBackground);
    const QPoint table = Centre(4) + QPoint(-40, -15);  // inside the table picture
    EXPECT_EQ(At(table), kTableFrames[0]);
    field->SetTableStatus(4, 2, true);
    EXPECT_EQ(At(table), kTableFrames[2]);

    EXPECT_EQ(At(ChairCentre(4, 1)), kChair);
    field->SeatPlayer(kBob, "bob", 1, false, 0, true, 4, 1);
    EXPECT_EQ(At(ChairCentre(4, 1)), kHeads[1]);
    const QPoint mark = Centre(4) + QPoint(80 + 6, -14 + 6);
    EXPECT_EQ(At(mark), kFieldBackground);
    field->SetSeatStatus(3, 4, 1);  // ready
    EXPECT_EQ(At(mark), kMark);
    field->SetSeatStatus(6, 4, 1);  // greyed
    const QColor h = kHeads[1];
    const int grey = (30 * h.blue() + 51 * h.green() + 19 * h.red()) / 100;
    EXPECT_EQ(At(ChairCentre(4, 1)), QColor(grey, grey, grey));
    EXPECT_EQ(At(mark), kFieldBackground);
    // Head numbers go round the four pictures.
    field->SeatPlayer(kBob, "bob", 6, false, 0, true, 4, 1);
    EXPECT_EQ(At(ChairCentre(4, 1)), kHeads[2]);

    EXPECT_NE(At(Centre(4)), kLock);
    field->SetTableLocked(4, true, true);
    EXPECT_EQ(At(Centre(4)), kLock);
}

TEST_F(RoomWnd2DTest, ASeatChangeMovesTheHeadAndUnlocksTheEmptiedTable) {
    field->SeatPlayer(kBob, "bob", 0, false, 0, true, 0, 2);
    field->SetTableLocked(0, true, true);
    ASSERT_EQ(At(ChairCentre(0, 2)), kHeads[0]);
    ASSERT_EQ(At(Centre(0)), kLock);
    field->SeatPlayer(kBob, "bob", 0, false, 0, true, 5, 3);
    EXPECT_EQ(At(ChairCentre(0, 2)), kChair);
    EXPECT_NE(At(Centre(0)), kLock);
    EXPECT_FALSE(field->IsTableLocked(0));
    EXPECT_EQ(At(ChairCentre(5, 3)), kHeads[0]);
    field->RemovePlayer(kBob);
    EXPECT_EQ(At(ChairCentre(5, 3)), kChair);
}

TEST_F(RoomWnd2DTest, TheUsersTableIsFramed) {
    const QPoint frameTop = Centre(7) + QPoint(0, -65 + 1);  // the top edge of the frame
    EXPECT_EQ(At(frameTop), kFieldBackground);
    field->SeatPlayer(kMe, "me", 0, false, 0, true, 7, 0);
    EXPECT_EQ(At(frameTop), kShadow);
    field->SeatPlayer(kMe, "me", 0, false, 0, true, 8, 0);
    EXPECT_EQ(At(frameTop), kFieldBackground);
}

TEST_F(RoomWnd2DTest, NamesInTheirColoursAndTheUsersOutlined) {
    field->SeatPlayer(kMe, "我自己", 0, false, 0, true, 3, 1);
    field->SeatPlayer(kBob, "bob", 0, false, 0, true, 3, 2);
    field->SeatPlayer(kBob + 1, "ann", 0, true, 0, true, 3, 3);
    const QImage image = Buffer();
    const struct {
        int seat;
        QColor text;
        bool outlined;
    } cases[] = {
        {1, QColor(0, 0, 0), true}, {2, QColor(0, 0, 0), false}, {3, QColor(0, 160, 0), false}};
    for (const auto& c : cases) {
        const RoomSeat& seat = *field->Field().Seat(3, c.seat);
        const QRect name = field->Field().NameRect(c.seat, seat.chairRect).ToQRect();
        EXPECT_GT(SkinTest::CountNear(image, name, c.text, 10), 0) << c.seat;
        EXPECT_EQ(SkinTest::CountNear(image, name, QColor(250, 0, 120), 30) > 0, c.outlined)
            << c.seat;
    }
}

TEST_F(RoomWnd2DTest, WithoutHeadPicturesNoHeadIsDrawn) {
    Build(0);
    field->SeatPlayer(kBob, "bob", 3, false, 0, true, 0, 0);
    EXPECT_EQ(field->HeadCount(), 0);
    EXPECT_EQ(At(ChairCentre(0, 0)), kChair);
}

TEST_F(RoomWnd2DTest, OtherModesStepTheTwelveFrameAnimation) {
    for (int mode : {0, 1}) {
        Enter(10, mode);
        EXPECT_EQ(field->Timer().interval(), 200);
        EXPECT_TRUE(field->Timer().isActive());
        field->Timer().stop();  // the ticks come from the test, one at a time
        const QPoint centre(270, 238);
        EXPECT_EQ(At(centre), ShowFrame(0)) << mode;
        for (int tick = 1; tick <= 13; ++tick) {
            field->OnTimer();
            EXPECT_EQ(At(centre), ShowFrame(tick % 12)) << mode << " " << tick;
        }
        // Nothing to click outside mode 2.
        Testing::Click(field.get(), ChairCentre(0, 0));
        EXPECT_TRUE(Of(WM_ROOMSEATCLICK).empty());
    }
    Enter(10, 2);
    field->OnTimer();
    EXPECT_EQ(field->AnimationFrame(), 0);
}

TEST_F(RoomWnd2DTest, ScrollBarAndScrollPosition) {
    Buffer();
    EXPECT_EQ(field->BackBuffer()->size(), QSize(541, 600));
    EXPECT_TRUE(field->ScrollBar()->isVisible());
    EXPECT_EQ(field->ScrollBar()->geometry(), QRect(527, 0, 14, 477));
    // The scroll bar's message, with positions asked past either end as no drag gives exactly.
    const struct {
        LPARAM asked;
        int kept;
    } cases[] = {{50, 50}, {1000, 123}, {-30, 0}};
    for (const auto& c : cases) {
        field->OnMessage(WM_SKINSCROLL, CScrollWnd::VERTICAL, c.asked);
        EXPECT_EQ(field->ScrollPosition(), c.kept) << c.asked;
    }
    // A wheel notch moves one line of 50 pixels.
    field->OnMessage(WM_SKINSCROLL, CScrollWnd::VERTICAL, 0);
    Testing::Wheel(field.get(), QPoint(100, 100), -1);
    EXPECT_EQ(field->ScrollPosition(), 50);
    Testing::Wheel(field.get(), QPoint(100, 100), 1);
    EXPECT_EQ(field->ScrollPosition(), 0);
    // The field below shows through the scroll: table 9's chair 0 at 100 pixels less.
    ScrollDown(2);
    ASSERT_EQ(field->ScrollPosition(), 100);
    const QImage shown = Testing::ScreenImage(field.get());
    EXPECT_EQ(shown.pixelColor(ChairCentre(9, 0) - QPoint(0, 100)), kChair);

    // A lower field never scrolls, and a unit size of 0 draws nothing.
    Enter(3, 2);
    Buffer();
    EXPECT_FALSE(field->ScrollBar()->isVisible());
    field->OnMessage(WM_SKINSCROLL, CScrollWnd::VERTICAL, 40);  // no bar shows to drag
    EXPECT_EQ(field->ScrollPosition(), 0);
    skin.Ini("games/testgame/room/config.ini", "[config]\nunitsize=0,150\n");
    Enter(10, 2);
    EXPECT_TRUE(Buffer().isNull());
    EXPECT_EQ(field->ScrollPosition(), 0);
    Testing::Click(field.get(), QPoint(90, 15));
    EXPECT_TRUE(Of(WM_ROOMSEATCLICK).empty());
}

TEST_F(RoomWnd2DTest, ClicksSendTheActionAndTheSeat) {
    field->SeatPlayer(kBob, "bob", 0, false, 0, false, 1, 0);
    field->SetTableLocked(1, true, false);
    std::vector<std::pair<int, SeatHit>> sent;
    owner.onMessage = [&](UINT id, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (id == WM_ROOMSEATCLICK) {
            sent.emplace_back(static_cast<int>(wParam), *reinterpret_cast<const SeatHit*>(lParam));
        }
        return 0;
    };
    Buffer();
    Testing::Click(field.get(), ChairCentre(1, 0));
    Testing::Click(field.get(), ChairCentre(1, 3));
    Testing::Click(field.get(), ChairCentre(2, 2));
    Testing::Click(field.get(), Centre(2));  // the table, no chair
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (std::pair<int, SeatHit>{kSeatWatchLocked, {1, 0}}));
    EXPECT_EQ(sent[1], (std::pair<int, SeatHit>{kSeatSitLocked, {1, 3}}));
    EXPECT_EQ(sent[2], (std::pair<int, SeatHit>{kSeatSit, {2, 2}}));
    // Scrolled, the click lands on the chair under the mouse.
    ScrollDown(2);
    ASSERT_EQ(field->ScrollPosition(), 100);
    Testing::Click(field.get(), ChairCentre(9, 1) - QPoint(0, 100));
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3].second, (SeatHit{9, 1}));
    // Before the table list nothing is clickable.
    Enter(10, 2);
    field->SetTablesLoaded(false);
    Testing::Click(field.get(), ChairCentre(2, 2));
    EXPECT_EQ(sent.size(), 4u);
}

TEST_F(RoomWnd2DTest, RestingOnAPlayerSendsHisTip) {
    field->SeatPlayer(kBob, "bob", 0, false, 0, true, 0, 1);
    Buffer();
    int64_t tipped = 0;
    owner.onMessage = [&](UINT id, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (id == WM_ROOMPLAYERTIP && wParam == 1) {
            tipped = reinterpret_cast<const RoomSeat*>(lParam)->userId;
        }
        return 0;
    };
    EXPECT_EQ(field->HoverTimer().interval(), 200);
    field->HoverTimer().setInterval(60000);  // the rest ends when the test says
    Testing::MoveTo(field.get(), ChairCentre(0, 1));
    EXPECT_TRUE(field->HoverTimer().isActive());
    EXPECT_EQ(field->CurrentCursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(Of(WM_ROOMPLAYERTIP).empty());  // no hide while over a player
    field->HoverTimer().setInterval(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tipped != 0; }, 2000));
    EXPECT_EQ(tipped, kBob);

    // A free chair hides the tip and shows the sit-down cursor; no chair the arrow.
    Testing::MoveTo(field.get(), ChairCentre(0, 2));
    ASSERT_EQ(Of(WM_ROOMPLAYERTIP).size(), 2u);
    EXPECT_EQ(Of(WM_ROOMPLAYERTIP).back().wParam, 2u);
    EXPECT_FALSE(field->HoverTimer().isActive());
    EXPECT_TRUE(field->ShowsSitDownCursor());
    Testing::MoveTo(field.get(), Centre(0));
    EXPECT_FALSE(field->ShowsSitDownCursor());
    EXPECT_EQ(field->CurrentCursor().shape(), Qt::ArrowCursor);
}

}  // namespace
