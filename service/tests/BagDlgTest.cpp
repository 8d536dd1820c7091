// The bag in the main window, offscreen, built from the default skin: its build, the items drawn
// in their slots with their counts, the highlight of the hovered and selected cells, the item
// tip, the use request of a double click and the counts the lobby's item checks read.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <string>

#include "platform/WindowMessage.h"
#include "service/BagDlg.h"
#include "service/ShopDlg.h"
#include "service/tests/ServiceFixture.h"
#include "skin/TipDlg.h"
#include "testing/LogCapture.h"
#include "testing/peer/ConfigFiles.h"
#include "testing/peer/World.h"
#include "util/SkinIni.h"

namespace {

using ServiceTest::ItemColour;

const QColor kHighlight(255, 0, 0);

const char kProps[] =
    "propnum = 4\n"
    "propinfo01 = { id = 5, type = 0, name = \"红花\", use = \"送给玩家\", dsp = \"一朵花\" }\n"
    "propinfo02 = { id = 7, type = 1, name = \"VIP卡\", use = \"双击使用\", dsp = \"尊贵\" }\n"
    "propinfo03 = { id = 9, type = 2, name = \"喇叭\", use = \"聊天\", dsp = \"全服\" }\n"
    "propinfo04 = { id = 60, type = 0, name = \"改名卡\", use = \"改名\", dsp = \"改名\" }\n";

class BagDlgTest : public ServiceTest::ServiceDlgTest {
  protected:
    // The catalogues the bag is built with.
    virtual void WriteBagCatalogues() { WriteCatalogues("goodsnum = 0\n", kProps, {5, 7, 9, 60}); }
    void SetUp() override {
        ServiceDlgTest::SetUp();
        WriteBagCatalogues();
        // A highlight of one flat colour, smaller than the cells.
        LobbyTest::WriteFlat(home.File("resource/bag/onbkg.png"), 56, 56, kHighlight);
        ASSERT_NO_FATAL_FAILURE(Start());
        bag = dlg.BagDlg();
        ASSERT_NE(bag, nullptr);
        // The main screen, as after the login.
        dlg.setGeometry(0, 0, 1023, 737);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        ClickLobbyButton(1016);
        ASSERT_TRUE(bag->isVisible());
    }
    void TearDown() override {
        if (bag != nullptr) Testing::SaveScreenIfFailed(bag);
        ServiceDlgTest::TearDown();
    }
    const Rect& CellRect(int slot) const { return bag->Grid().Cells()[static_cast<size_t>(slot)]; }
    QPoint CellCentre(int slot) const { return CellRect(slot).ToQRect().center(); }
    // The item picture's colour at the centre of a cell, or none.
    QColor At(const QImage& image, int slot) const { return image.pixelColor(CellCentre(slot)); }
    // Inside the highlight, outside the 40 x 40 picture.
    QColor Rim(const QImage& image, int slot) const {
        const Rect area = bag->HighlightArea(slot);
        return image.pixelColor(area.left + 2, area.top + 2);
    }
    static int Dark(const QImage& image, const Rect& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) n += image.pixelColor(x, y).lightness() < 90;
        }
        return n;
    }
    int UseMessages(WPARAM item) const {
        int n = 0;
        for (const auto& m : dlg.messages) n += m.id == WM_LOBBY_USEPROP && m.wParam == item;
        return n;
    }

    CBagDlg* bag = nullptr;
};

TEST_F(BagDlgTest, BuildsFromTheDefaultSkin) {
    const std::string folder = home.File("resource/bag/");
    EXPECT_EQ(bag->size(), QImage(QString::fromStdString(folder + "bkg.png")).size() + QSize(1, 1));
    EXPECT_TRUE(bag->isVisible());
    // Centred on the main window, give or take the rounding of odd sizes.
    EXPECT_LE((bag->frameGeometry().center() - dlg.frameGeometry().center()).manhattanLength(), 2);
    ASSERT_EQ(bag->Grid().CellCount(), 24);
    const QPoint last = IniReadPoint("config", "gridpt23", folder + "config.ini");
    const QSize size = IniReadSize("config", "gridsize", folder + "config.ini");
    EXPECT_EQ(CellRect(23),
              (Rect{last.x(), last.y(), last.x() + size.width(), last.y() + size.height()}));
    EXPECT_EQ(bag->Buttons()->GetButtonRect(CBagDlg::kCloseBtn).ToQRect().topLeft(),
              QPoint(448, 5));
    EXPECT_EQ(bag->HoverSlot(), -1);
    EXPECT_EQ(bag->SelectedSlot(), -1);
    ClickButton(bag, bag->Buttons(), CBagDlg::kCloseBtn);
    EXPECT_FALSE(bag->isVisible());
}

TEST_F(BagDlgTest, DrawsItemsInTheOrderTheyCameAndMovesThemUp) {
    bag->AddProp(5, 1);
    bag->AddProp(7, 2);
    bag->AddProp(9, 3);
    bag->SubProp(7, 2);
    QImage image = Testing::ScreenImage(bag);
    EXPECT_EQ(At(image, 0), ItemColour(5));
    EXPECT_EQ(At(image, 1), ItemColour(9));
    EXPECT_NE(At(image, 2), ItemColour(7));
    bag->AddProp(7, 1);
    image = Testing::ScreenImage(bag);
    EXPECT_EQ(At(image, 2), ItemColour(7));
    // The lobby's item checks read the bag's counts.
    EXPECT_EQ(dlg.GetPropInfo(9).type, 2);
    EXPECT_EQ(bag->GetPropCount(9), 3);
}

TEST_F(BagDlgTest, CountsShowForTypesZeroAndTwoOnly) {
    bag->SetProp(5, 4);  // type 0
    bag->SetProp(7, 4);  // type 1
    bag->SetProp(9, 4);  // type 2
    const QImage image = Testing::ScreenImage(bag);
    for (int slot : {0, 1, 2}) {
        SCOPED_TRACE(slot);
        const Rect& c = CellRect(slot);
        // The count's band below the picture.
        const Rect band{c.right - 40, c.bottom - 8, c.right, c.bottom};
        if (slot == 1) {
            EXPECT_EQ(Dark(image, band), 0);
        } else {
            EXPECT_GT(Dark(image, band), 0);
        }
    }
}

TEST_F(BagDlgTest, AnItemWithoutAPictureLogsAtEveryPaint) {
    LobbyTest::LogCapture log(home.Path());
    bag->SetProp(77, 2);  // no prop/77.png
    bag->update();
    const QImage first = Testing::ScreenImage(bag);
    bag->update();
    Testing::ScreenImage(bag);
    EXPECT_GE(log.Count("CBagDlg::OnPaint image = NULL, id = 77, num = 2"), 2);
    // Its count is drawn all the same (type 0 without a record).
    const Rect& c = CellRect(0);
    EXPECT_GT(Dark(first, Rect{c.right - 40, c.bottom - 8, c.right, c.bottom}), 0);
}

TEST_F(BagDlgTest, ItemsBeyondTheLastCellKeepTheirCounts) {
    for (int id = 1000; id < 1030; ++id) bag->SetProp(id, id - 999);
    EXPECT_EQ(bag->Items().Order().size(), 30u);
    EXPECT_EQ(bag->GetPropCount(1029), 30);
    // Nothing is reachable past the grid: a double click on the last cell uses item 1023.
    bag->SetProp(60, 1);
    Testing::DoubleClick(bag, CellCentre(23));
    ASSERT_TRUE(QTest::qWaitFor([&] { return UseMessages(1023) == 1; }, 2000));
    EXPECT_EQ(UseMessages(60), 0);
}

TEST_F(BagDlgTest, DoubleClickAsksTheLobbyToUseTheItem) {
    bag->SetProp(60, 2);
    Testing::DoubleClick(bag, CellCentre(1));  // empty cell
    Testing::DoubleClick(bag, CellCentre(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return UseMessages(60) == 1; }, 2000));
    EXPECT_EQ(dlg.Count(WM_LOBBY_USEPROP), 1);
}

TEST_F(BagDlgTest, HoveredCellAtAlpha150SelectedCellOpaque) {
    bag->SetProp(5, 1);
    bag->SetProp(9, 1);
    const QColor plain = Rim(Testing::ScreenImage(bag), 0);
    // Select slot 0, then rest on slot 1 and leave the window.
    Click(bag, CellCentre(0));
    Testing::MoveTo(bag, CellCentre(1));
    Testing::LeaveAll();
    EXPECT_EQ(bag->SelectedSlot(), 0);
    EXPECT_EQ(bag->HoverSlot(), 1);
    const QImage image = Testing::ScreenImage(bag);
    EXPECT_EQ(Rim(image, 0), kHighlight);
    const QColor hovered = Rim(image, 1);
    EXPECT_NEAR(hovered.red(), 150 + plain.red() * 105 / 255, 2);
    EXPECT_NEAR(hovered.green(), plain.green() * 105 / 255, 2);
    // Off every item: the hover goes, the selection stays.
    Testing::MoveTo(bag, QPoint(5, 390));
    EXPECT_EQ(bag->HoverSlot(), -1);
    EXPECT_EQ(Rim(Testing::ScreenImage(bag), 1), plain);
}

TEST_F(BagDlgTest, TheSelectionIsASlotNumber) {
    bag->SetProp(5, 1);
    bag->SetProp(9, 1);
    bag->SetProp(7, 1);
    const QColor plain = Rim(Testing::ScreenImage(bag), 2);
    Click(bag, CellCentre(1));
    Testing::MoveTo(bag, QPoint(5, 390));  // no hover
    bag->SubProp(9, 1);                    // 7 moves up into the selected slot
    EXPECT_EQ(bag->SelectedSlot(), 1);
    QImage image = Testing::ScreenImage(bag);
    EXPECT_EQ(At(image, 1), ItemColour(7));
    EXPECT_EQ(Rim(image, 1), kHighlight);
    bag->SubProp(7, 1);  // the selected slot now lies past the last item: not drawn
    image = Testing::ScreenImage(bag);
    EXPECT_EQ(Rim(image, 1), plain);
}

TEST_F(BagDlgTest, TipOfATimedItemShowsItsValidity) {
    bag->SetProp(7, 1);
    bag->SetValidity(7, "2026-12-31 23:59:59");
    bag->SetProp(5, 1);
    bag->SetValidity(5, "2026-12-31 23:59:59");  // type 0: not shown
    bag->SetHoverInterval(0);
    const struct {
        int slot;
        bool validity;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        Testing::MoveTo(bag, QPoint(5, 390));
        ASSERT_FALSE(bag->TipWnd()->isVisible());
        Testing::MoveTo(bag, CellCentre(c.slot));
        ASSERT_TRUE(QTest::qWaitFor([&] { return bag->TipWnd()->isVisible(); }, 2000));
        std::vector<std::string> texts;
        for (const auto& [n, item] : bag->TipWnd()->TextItems()) texts.push_back(item.text);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "有效期： "), c.validity ? 1 : 0);
    }
}

// The bag's cells on the screen.
QRect OnScreen(const CBagDlg* bag, const Rect& cell) {
    return QRect(bag->mapToGlobal(QPoint(cell.left, cell.top)), QSize(cell.Width(), cell.Height()));
}

TEST_F(BagDlgTest, TheTipCoversNoOtherCellAndGoesWithThePointer) {
    // Items in the first row and the first cell of the second.
    const int ids[] = {5, 7, 9, 60, 61, 62, 63};
    for (int id : ids) bag->SetProp(id, 1);
    CTipDlg* tip = bag->TipWnd();
    const auto tipName = [&] {
        return tip->TextItems().empty() ? std::string() : tip->TextItems().begin()->second.text;
    };
    for (int slot : {0, 1, 2, 5, 6}) {
        SCOPED_TRACE(slot);
        Testing::MoveTo(bag, QPoint(5, 390));
        bag->SetHoverInterval(0);
        Testing::MoveTo(bag, CellCentre(slot));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 2000));
        EXPECT_EQ(tipName(), dlg.GetPropInfo(ids[slot]).name);
        EXPECT_TRUE(Testing::OnScreen(tip));
        for (int other = 0; other < bag->Grid().CellCount(); ++other) {
            EXPECT_FALSE(tip->frameGeometry().intersects(OnScreen(bag, CellRect(other))))
                << "the tip covers cell " << other;
        }
    }
    // From the first item's tip the pointer goes right onto the second item: the first tip
    // goes at once, and the second item's comes when the pointer rests there.
    Testing::MoveTo(bag, QPoint(5, 390));
    Testing::MoveTo(bag, CellCentre(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 2000));
    bag->SetHoverInterval(60000);
    Testing::MoveTo(bag, CellCentre(1));
    EXPECT_FALSE(tip->isVisible()) << "the first item's tip stayed over its neighbours";
    bag->SetHoverInterval(0);
    Testing::MoveTo(bag, CellCentre(1) + QPoint(1, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 2000));
    EXPECT_EQ(tipName(), "VIP卡");
    // The second item can be used from there.
    Testing::DoubleClick(bag, CellCentre(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return UseMessages(7) == 1; }, 2000));
    // Out of the bag: the tip goes with the pointer.
    bag->SetHoverInterval(60000);
    Testing::MoveTo(bag, CellCentre(1));
    ASSERT_TRUE(tip->isVisible());
    Testing::LeaveAll();
    EXPECT_FALSE(tip->isVisible()) << "the tip stayed after the pointer left the bag";
}

TEST_F(BagDlgTest, TheTipNamesTheItemThatMovesIntoItsCell) {
    dlg.Self().areaId = 3;
    dlg.Self().userNumber = 1001;
    bag->SetProp(60, 1);
    bag->SetProp(9, 2);
    CTipDlg* tip = bag->TipWnd();
    const auto tipName = [&] {
        return tip->TextItems().empty() ? std::string() : tip->TextItems().begin()->second.text;
    };
    bag->SetHoverInterval(0);
    Testing::MoveTo(bag, QPoint(5, 390));
    Testing::MoveTo(bag, CellCentre(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 2000));
    EXPECT_EQ(tipName(), "改名卡");
    // The pointer rests on the cell while the card is used and the lobby server takes it: the
    // horn moves into the cell, and the tip over it names the horn.
    Testing::DoubleClick(bag, CellCentre(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return UseMessages(60) == 1; }, 2000));
    dlg.OnMSGREFRESHPLAYERITEM(PropActInfo{{3, 1001, 60, 1, 1, 3, 0}}, 0);
    EXPECT_EQ(At(Testing::ScreenImage(bag), 0), ItemColour(9));
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tipName(), "喇叭") << "the tip names an item that is gone";
    // The last item gone too: no tip over the empty cell.
    dlg.OnMSGREFRESHPLAYERITEM(PropActInfo{{3, 1001, 9, 1, 2, 3, 0}}, 0);
    EXPECT_FALSE(tip->isVisible());
}

// What lies on top, on a real display: the offscreen platform keeps no stacking.
class BagOnScreen : public BagDlgTest {};

TEST_F(BagOnScreen, TheScreenShowsEveryOtherItemBesideATip) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        GTEST_SKIP() << "the offscreen platform keeps no stacking";
    }
    for (int id : {5, 7, 9, 60, 61, 62, 63}) bag->SetProp(id, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bag));
    bag->SetHoverInterval(0);
    for (int slot : {0, 3}) {
        SCOPED_TRACE(slot);
        Testing::MoveTo(bag, QPoint(5, 390));
        Testing::MoveTo(bag, CellCentre(slot));
        ASSERT_TRUE(QTest::qWaitFor([&] { return bag->TipWnd()->isVisible(); }, 2000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bag->TipWnd()));
        // What the bag paints by itself, the reference the screen is held to.
        const QImage own = bag->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (int other = 0; other < 7; ++other) {
            if (other == slot) continue;
            const QPoint at = CellCentre(other);
            const bool shown = QTest::qWaitFor(
                [&] { return Testing::ScreenImage(bag).pixelColor(at) == own.pixelColor(at); },
                3000);
            EXPECT_TRUE(shown) << "cell " << other << " lies under the tip";
        }
    }
    Testing::SaveScreenIfFailed(bag);
}

TEST_F(BagDlgTest, TheLobbysItemChecksReadTheBag) {
    dlg.RequestBigWheel();  // no ticket (item 200)
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "很抱歉，您的幸运券不足");
    bag->SetProp(200, 1);
    dlg.RequestBigWheel();  // goes to the lobby server (none here): no box
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(BagDlgTest, ASkinSwitchReloadsTheBagAndTheShop) {
    bag->SetProp(5, 1);
    const QSize size = bag->size();
    LobbyTest::WriteFlat(home.File("skin2/bag/bkg.png"), 100, 100, QColor(9, 99, 199));
    home.Write("skin2/shop/config.ini", "[config]\r\nindextextcolor=1,2,3\r\n");
    // With the main window's background: a skin the lobby takes, not one it falls back from.
    LobbyTest::WriteFlat(home.File("skin2/lobby/bkg.png"), 20, 20, QColor(1, 2, 3));
    home.Write("set.lock", "[lobby]\r\nrespath=skin2\\\r\n");
    dlg.ApplySkin();
    EXPECT_EQ(bag->size(), size);  // grid, size and counts stay
    EXPECT_EQ(bag->Grid().CellCount(), 24);
    EXPECT_EQ(bag->GetPropCount(5), 1);
    EXPECT_EQ(Testing::ScreenImage(bag).pixelColor(60, 45), QColor(9, 99, 199));
    ASSERT_NE(dlg.ShopDlg(), nullptr);
    EXPECT_EQ(dlg.ShopDlg()->PageText().colour, RGB(1, 2, 3));
}

TEST_F(BagDlgTest, ItemChangesFromTheServersReachTheBag) {
    dlg.Self().areaId = 3;
    dlg.Self().userNumber = 1001;
    bag->SetProp(5, 10);
    // acting user, item, kind, count, target user
    const struct {
        const char* name;
        int acting, kind, count, target, after;
    } cases[] = {
        {"bought (0)", 1001, 0, 2, 0, 12},
        {"used by the player (1)", 1001, 1, 3, 0, 9},
        {"used by another (1)", 1002, 1, 3, 0, 9},
        {"given by the player (2)", 1001, 2, 4, 1002, 5},
        {"given to the player (2)", 1002, 2, 1, 1001, 6},
        {"granted (3)", 1001, 3, 4, 0, 10},
        {"granted to another (3)", 1002, 3, 4, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PropActInfo act{{3, c.acting, 5, c.kind, c.count, 3, c.target}};
        dlg.OnMSGREFRESHPLAYERITEM(act, 0);
        EXPECT_EQ(bag->GetPropCount(5), c.after);
    }
}

// The demo world's catalogues, as the local platform writes them: every item its account holds
// or its shop sells shows in the bag with its count.
class BagOfTheWorldTest : public BagDlgTest {
  protected:
    void WriteBagCatalogues() override {
        WriteCatalogues(Peer::ShopLua(world), Peer::PropConfigLua(world), {21, 22, 60, 200});
    }
    const Peer::World world = Peer::DefaultWorld();
};

TEST_F(BagOfTheWorldTest, TheWorldsItemsAndABoughtHornShowTheirCounts) {
    const Peer::Account& tester = world.accounts.at(0);
    dlg.Self().areaId = world.areaId;
    dlg.Self().userNumber = tester.userNumber;
    // What the login brings, then a 大喇叭 bought, as the platform tells it.
    for (const Peer::ItemEntry& item : tester.items) bag->SetProp(item.id, item.count);
    const int big = 21;
    const int before = bag->GetPropCount(big);
    dlg.OnMSGREFRESHPLAYERITEM(
        PropActInfo{{world.areaId, tester.userNumber, big, 0, 1, world.areaId, tester.userNumber}},
        0);
    EXPECT_EQ(bag->GetPropCount(big), before + 1);
    // Every goods of the shop gives an item of the catalogue.
    for (const Peer::Goods& goods : world.goods) {
        EXPECT_EQ(dlg.GetPropInfo(goods.propId).id, goods.propId) << goods.name;
    }
    const QImage image = Testing::ScreenImage(bag);
    const std::vector<int>& order = bag->Items().Order();
    ASSERT_EQ(order.size(), tester.items.size());
    // The count's band of each item against the same band of the last cell, which is empty.
    const Rect& empty = bag->Grid().Cells().back();
    for (size_t slot = 0; slot < order.size(); ++slot) {
        const Rect& c = bag->Grid().Cells()[slot];
        int marked = 0;
        for (int dy = -8; dy < 0; ++dy) {
            for (int dx = -40; dx < 0; ++dx) {
                const int shown = image.pixelColor(c.right + dx, c.bottom + dy).lightness();
                const int bare = image.pixelColor(empty.right + dx, empty.bottom + dy).lightness();
                marked += bare - shown > 40;
            }
        }
        EXPECT_GT(marked, 0) << "item " << order[slot] << " shows no count";
    }
    Testing::SaveScreenIfFailed(bag);
}

}  // namespace
