// The shop in the main window, offscreen, built from the default skin with a catalogue of ten
// goods: its build, pages and categories, the painted goods, buying by mouse, dragging, the
// goods tip, the bag button and Esc.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "service/BagDlg.h"
#include "service/BuyDlg.h"
#include "service/ShopDlg.h"
#include "service/tests/ServiceFixture.h"
#include "skin/TipDlg.h"
#include "util/SkinIni.h"

namespace {

using ServiceTest::ItemColour;

// Goods 1 to 10 give items 101 to 110; goods 1 has type 0, goods 2 type 0x21; goods 3 is priced
// in a currency the shop does not show; goods 4 has a cover with an empty middle piece.
std::string TenGoods() {
    std::string lua = "goodsnum = 10\n";
    for (int i = 1; i <= 10; ++i) {
        const int type = i == 1 ? 0 : i == 2 ? 0x21 : 0x02;
        const int pricetype = i == 3 ? 3 : 1;
        char entry[256];
        snprintf(entry, sizeof entry,
                 "goodsinfo%03d = { id = %d, name = \"商品%d\", type = %d, pricetype = %d, "
                 "price = 100, discount = 80, propid = %d, cover = \"%s\" }\n",
                 i, i, i, type, pricetype, 100 + i, i == 4 ? "a,,b" : "");
        lua += entry;
    }
    return lua;
}

const char kProps[] =
    "propnum = 1\npropinfo01 = { id = 104, type = 0, name = \"小喇叭\", use = \"聊天时使用\", "
    "dsp = \"全服可见\" }\n";

class ShopDlgTest : public ServiceTest::ServiceDlgTest {
  protected:
    void SetUp() override {
        ServiceDlgTest::SetUp();
        WriteCatalogues(TenGoods(), kProps, {101, 102, 103, 104, 105, 110});
        ASSERT_NO_FATAL_FAILURE(Start());
        shop = dlg.ShopDlg();
        ASSERT_NE(shop, nullptr);
        // The main screen, as after the login.
        dlg.setGeometry(0, 0, 1023, 737);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        ClickLobbyButton(1013);
        ASSERT_TRUE(shop->isVisible());
    }
    void TearDown() override {
        if (shop != nullptr) Testing::SaveScreenIfFailed(shop);
        ServiceDlgTest::TearDown();
    }
    QImage Picture() { return Testing::ScreenImage(shop); }
    const ShopGoodsCell& Cell(int i) const { return shop->CurrentList()[static_cast<size_t>(i)]; }
    int Count(const QImage& image, const Rect& r, const QColor& colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) n += image.pixelColor(x, y) == colour ? 1 : 0;
        }
        return n;
    }

    CShopDlg* shop = nullptr;
};

TEST_F(ShopDlgTest, BuildsFromTheDefaultSkinAndListsTheCatalogue) {
    const std::string folder = home.File("resource/shop/");
    const QSize bkg = QImage(QString::fromStdString(folder + "bkg.png")).size();
    EXPECT_EQ(shop->size(), bkg + QSize(1, 1));
    EXPECT_TRUE(shop->isVisible());
    // Centred on the lobby by button 1013, give or take the rounding of odd sizes.
    EXPECT_LE((shop->frameGeometry().center() - dlg.frameGeometry().center()).manhattanLength(), 2);
    EXPECT_EQ(shop->Frames().cell, QSize(225, 120));
    const struct {
        int id, x, y;
    } buttons[] = {{1000, 683, 6},  {1001, 318, 488}, {1002, 375, 488}, {1003, 7, 37},
                   {1004, 102, 37}, {1009, 527, 37},  {1015, 624, 35}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        EXPECT_EQ(shop->Buttons()->GetButtonRect(b.id).ToQRect().topLeft(), QPoint(b.x, b.y));
    }
    EXPECT_EQ(shop->Category(), 1003);
    EXPECT_EQ(shop->Buttons()->GetButtonState(1003), BTN_DISABLED);
    EXPECT_EQ(shop->PageText().text, "1/2");
    EXPECT_EQ(shop->CurrentList().size(), 10u);
    EXPECT_EQ(shop->CategoryList(1004).size(), 1u);  // goods 2
    EXPECT_EQ(shop->CategoryList(1005).size(), 8u);
    EXPECT_EQ(shop->CategoryList(1009).size(), 1u);
    EXPECT_EQ(shop->PageText().colour,
              IniReadColor("config", "indextextcolor", folder + "config.ini"));
}

TEST_F(ShopDlgTest, PagesShowNineGoodsAndStopAtEitherEnd) {
    // Page 1: the items' pictures in their cells; item 110 is not drawn.
    QImage image = Picture();
    EXPECT_EQ(image.pixelColor(Cell(0).picture.ToQRect().center()), ItemColour(101));
    EXPECT_EQ(image.pixelColor(Cell(4).picture.ToQRect().center()), ItemColour(105));
    EXPECT_EQ(Count(image, Rect{0, 0, shop->width(), shop->height()}, ItemColour(110)), 0);

    ClickButton(shop, shop->Buttons(), CShopDlg::kPrevBtn);  // already the first
    EXPECT_EQ(shop->Page(), 0);
    ClickButton(shop, shop->Buttons(), CShopDlg::kNextBtn);
    EXPECT_EQ(shop->Page(), 1);
    EXPECT_EQ(shop->PageText().text, "2/2");
    ClickButton(shop, shop->Buttons(), CShopDlg::kNextBtn);  // already the last
    EXPECT_EQ(shop->Page(), 1);
    // The tenth goods alone, top left.
    image = Picture();
    EXPECT_EQ(Cell(9).cell, Cell(0).cell);
    EXPECT_EQ(image.pixelColor(Cell(0).picture.ToQRect().center()), ItemColour(110));
    EXPECT_EQ(Count(image, Cell(1).picture, ItemColour(102)), 0);
    EXPECT_EQ(Count(image, Rect{0, 0, shop->width(), shop->height()}, ItemColour(101)), 0);
}

TEST_F(ShopDlgTest, CategoryButtonsSelectAndReturnToTheFirstPage) {
    ClickButton(shop, shop->Buttons(), CShopDlg::kNextBtn);
    // The selected category is disabled: pressing it changes nothing.
    ClickButton(shop, shop->Buttons(), 1003);
    EXPECT_EQ(shop->Page(), 1);
    // The handler itself, as a call no click can make while the button is disabled.
    shop->OnBtnClick(1003);
    EXPECT_EQ(shop->Page(), 1);
    ClickButton(shop, shop->Buttons(), 1005);
    EXPECT_EQ(shop->Category(), 1005);
    EXPECT_EQ(shop->Page(), 0);
    EXPECT_EQ(shop->PageText().text, "1/1");
    EXPECT_EQ(shop->Buttons()->GetButtonState(1005), BTN_DISABLED);
    EXPECT_EQ(shop->Buttons()->GetButtonState(1003), BTN_NORMAL);
    ClickButton(shop, shop->Buttons(), 1007);  // no goods
    EXPECT_EQ(shop->PageText().text, "1/1");
    EXPECT_TRUE(shop->CurrentList().empty());
    ClickButton(shop, shop->Buttons(), 1004);
    ASSERT_EQ(shop->CurrentList().size(), 1u);
    EXPECT_EQ(Cell(0).goods.id, 2);
}

TEST_F(ShopDlgTest, AmountsShowOnlyForGoldAndIngots) {
    const QImage image = Picture();
    const QColor gold =
        ToQColor(IniReadColor("config", "goldcolor", home.File("resource/shop/config.ini")));
    const QColor label =
        ToQColor(IniReadColor("config", "namecolor", home.File("resource/shop/config.ini")));
    for (int i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        const Rect& c = Cell(i).cell;
        const Rect amounts{c.left + 152, c.top + 38, c.left + 242, c.top + 76};
        const Rect labels{c.left + 100, c.top + 37, c.left + 145, c.top + 75};
        EXPECT_GT(Count(image, labels, label), 0);
        // goods 3 (pricetype 3) has labels and no amounts
        if (i == 2) {
            EXPECT_EQ(Count(image, amounts, gold), 0);
        } else {
            EXPECT_GT(Count(image, amounts, gold), 0);
        }
    }
}

// Closed, the shop lets its pictures go; opened again, it paints them as before.
TEST_F(ShopDlgTest, OpenedAgainItPaintsTheCellsAsBefore) {
    // The first page's cells (the close button shows the click that closed the shop).
    QRect cells;
    for (int i = 0; i < 9; ++i) cells |= Cell(i).cell.ToQRect();
    const QImage first = Picture().copy(cells);
    ClickButton(shop, shop->Buttons(), CShopDlg::kCloseBtn);
    ASSERT_FALSE(shop->isVisible());
    ClickLobbyButton(1013);
    ASSERT_TRUE(shop->isVisible());
    EXPECT_EQ(Picture().copy(cells), first);
}

TEST_F(ShopDlgTest, BuysByPressAndReleaseOnTheBuyButton) {
    CBuyDlg* buy = shop->BuyDlg();
    ASSERT_NE(buy, nullptr);
    const QPoint at = Cell(1).buyButton.ToQRect().center();
    const QPoint off = QPoint(Cell(1).cell.left + 3, Cell(1).cell.top + 3);
    // Pressed, moved off and released elsewhere: nothing.
    Testing::MoveTo(shop, at);
    Testing::Press(shop, at);
    Testing::MoveTo(shop, off);
    Testing::Release(shop, off);
    EXPECT_FALSE(buy->isVisible());
    // The send button never acts.
    Click(shop, Cell(1).sendButton.ToQRect().center());
    EXPECT_EQ(Cell(1).sendState, BTN_DISABLED);
    EXPECT_FALSE(buy->isVisible());
    Click(shop, at);
    EXPECT_TRUE(buy->isVisible());
    EXPECT_EQ(buy->Goods().id, 2);
    EXPECT_EQ(Cell(1).buyState, BTN_HOVER);
}

TEST_F(ShopDlgTest, DragsOnlyFromTheTopFortyOnePixelRows) {
    // Between the last category and the bag button: no button there.
    for (int y : {40, 41}) {
        SCOPED_TRACE(y);
        const QPoint before = shop->pos();
        const QPoint to = shop->mapToGlobal(QPoint(632, y + 10));
        Testing::MoveTo(shop, QPoint(612, y));
        Testing::Press(shop, QPoint(612, y));
        Testing::MoveTo(shop, QPoint(632, y + 10));
        // Released where the pointer is, over the window that may have followed it.
        Testing::Release(shop, shop->mapFromGlobal(to));
        EXPECT_EQ(shop->pos() - before, y == 40 ? QPoint(20, 10) : QPoint(0, 0));
    }
}

TEST_F(ShopDlgTest, RestingOnAPictureShowsTheGoodsTip) {
    shop->SetHoverInterval(0);
    const ShopGoodsCell& c = Cell(3);  // goods 4, item 104, cover "a,,b"
    Testing::MoveTo(shop, c.picture.ToQRect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shop->TipWnd()->isVisible(); }, 2000));
    CTipDlg* tip = shop->TipWnd();
    std::vector<std::string> texts;
    for (const auto& [n, item] : tip->TextItems()) texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"小喇叭", "包含： ", "a", "", "b", "使用： ",
                                               "聊天时使用", "描叙： ", "全服可见"}));
    EXPECT_EQ(tip->LinkKind(), 1);
    EXPECT_EQ(tip->pos(), shop->mapToGlobal(QPoint(c.picture.right + 10, c.picture.top - 15)));
    EXPECT_EQ(tip->size(), QSize(200, 116));
    // Off every picture: hidden.
    Testing::MoveTo(shop, QPoint(c.cell.left + 150, c.cell.top + 5));
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(ShopDlgTest, TheBagButtonOpensTheBagAndEscHidesTheShop) {
    ClickButton(shop, shop->Buttons(), CShopDlg::kBagBtn);
    ASSERT_NE(dlg.BagDlg(), nullptr);
    EXPECT_TRUE(dlg.BagDlg()->isVisible());
    Testing::Key(shop, Qt::Key_Escape);
    EXPECT_FALSE(shop->isVisible());
    EXPECT_EQ(shop->Category(), 1003);  // kept for the next showing
}

// Without shop.lua and without goodsbkg.png: empty categories, and cells of no size that the
// mouse never reaches.
class ShopBareTest : public ServiceTest::ServiceDlgTest {};

TEST_F(ShopBareTest, WithoutCatalogueOrCellImage) {
    const struct {
        const char* name;
        bool catalogue;
    } cases[] = {{"no shop.lua", false}, {"no goodsbkg.png", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LobbyTest::TestLobbyDlg lobby;
        if (c.catalogue) {
            WriteCatalogues(TenGoods(), kProps, {});
            std::filesystem::remove(home.File("resource/shop/goodsbkg.png"));
        } else {
            std::filesystem::remove(home.File("shop.lua"));
        }
        ASSERT_TRUE(lobby.OnInitDialog());
        CShopDlg* shop = lobby.ShopDlg();
        ASSERT_NE(shop, nullptr);
        lobby.setGeometry(0, 0, 1023, 737);
        lobby.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&lobby));
        ClickButton(&lobby, lobby.ButtonGroup(), 1013);
        ASSERT_TRUE(shop->isVisible());
        if (!c.catalogue) {
            for (int id = 1003; id <= 1009; ++id) EXPECT_TRUE(shop->CategoryList(id).empty());
            EXPECT_EQ(shop->PageText().text, "1/1");
            ClickButton(shop, shop->Buttons(), CShopDlg::kNextBtn);
            EXPECT_EQ(shop->Page(), 0);
        } else {
            EXPECT_EQ(shop->Frames().cell, QSize());
            const ShopGoodsCell cell = shop->CurrentList()[0];
            EXPECT_TRUE(cell.cell.IsEmpty());
            // Over the cell's place and its buy button's: nothing changes, nothing is bought.
            Click(shop, QPoint(cell.cell.left, cell.cell.top));
            Click(shop, cell.buyButton.ToQRect().center());
            EXPECT_EQ(shop->CurrentList()[0].cellState, 0);
            EXPECT_FALSE(shop->BuyDlg()->isVisible());
            shop->update();
            Testing::ScreenImage(shop);  // paints without the image
        }
        lobby.OnDestroy();
    }
}

}  // namespace
