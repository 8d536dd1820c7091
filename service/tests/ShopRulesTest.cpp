// The shop's and the purchase dialog's rules without a window: categories, layout and pages,
// the cells' mouse states, the merge of repaint rectangles, the tip's lines and the amounts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/BuyRules.h"
#include "service/ShopRules.h"

namespace {

using namespace ShopRules;

// The sizes behind the rectangles expected below: slot 0 runs from 15 to 15 + 225 = 240 across and
// from 98 to 98 + 120 = 218 down, and both buttons measure 55 x 24. A change here shifts those
// expected numbers.
const FrameSizes kFrames{QSize(225, 120), QSize(55, 24), QSize(55, 24)};

// Sets just the id and the type; the other fields keep their defaults, so a test that relies on
// price or cover has to fill them in itself.
GoodsInfo Goods(int id, int type = 0) {
    GoodsInfo g;
    g.id = id;
    g.type = type;
    return g;
}

// Keeps the order of the list, so comparing the result checks the order of the goods as well as
// which ones are there.
std::vector<int> Ids(const std::vector<GoodsInfo>& list) {
    std::vector<int> ids;
    for (const GoodsInfo& g : list) ids.push_back(g.id);
    return ids;
}

TEST(ShopRules, ListsEachGoodsUnderAllAndUnderEveryTypeBitItHas) {
    const auto lists =
        SplitCategories({Goods(1, 0), Goods(2, 0x21), Goods(3, 0x02), Goods(4, 0x40)});
    // List 0 takes all the goods, and list k above 0 takes those with bit k - 1 set. Type 0x21 has
    // bits 0 and 5, so goods 2 is in lists 1 and 6 as well as 0; type 0x02 has bit 1 and goes to
    // list 2. Goods 1 with type 0 and goods 4 with 0x40 appear in list 0 alone.
    const std::vector<int> expected[kCategoryCount] = {
        {1, 2, 3, 4}, {2}, {3}, {}, {}, {}, {2}};  // bit 6 is no category
    for (int k = 0; k < kCategoryCount; ++k) {
        SCOPED_TRACE(kFirstCategory + k);
        EXPECT_EQ(Ids(lists[static_cast<size_t>(k)]), expected[k]);
    }
}

TEST(ShopRules, LaysTenGoodsOnTwoPagesTheTenthTopLeft) {
    std::vector<GoodsInfo> goods;
    for (int i = 1; i <= 10; ++i) goods.push_back(Goods(i));
    // Goods are laid out over all pages at once, each in slot index % 9 of a 3 x 3 grid. With
    // these sizes a column is 226 pixels further right and a row 130 further down, so slot 4
    // (column 1, row 1) starts at 15 + 226 = 241 and 98 + 130 = 228. Cells of different pages
    // therefore share coordinates, and the mouse functions must be given the range of the page on
    // show.
    const std::vector<ShopGoodsCell> cells = LayoutGoods(goods, kFrames);
    ASSERT_EQ(cells.size(), 10u);
    // slot 0, slot 4 (middle), slot 8 (bottom right), and the tenth again in slot 0
    EXPECT_EQ(cells[0].cell, (Rect{15, 98, 240, 218}));
    EXPECT_EQ(cells[4].cell, (Rect{241, 228, 466, 348}));
    EXPECT_EQ(cells[8].cell, (Rect{467, 358, 692, 478}));
    EXPECT_EQ(cells[9].cell, cells[0].cell);
    EXPECT_EQ(cells[9].goods.id, 10);
    // Inside a cell the parts sit at fixed offsets from its corner (241, 228): the picture at +19,
    // +28 and 60 x 60 large, the buy button at +100, +87, the send button at +160, +87.
    const ShopGoodsCell& c = cells[4];
    EXPECT_EQ(c.picture, (Rect{260, 256, 320, 316}));
    EXPECT_EQ(c.buyButton, (Rect{341, 315, 396, 339}));
    EXPECT_EQ(c.sendButton, (Rect{401, 315, 456, 339}));
    EXPECT_EQ(c.buyState, BTN_NORMAL);
    EXPECT_EQ(c.sendState, BTN_DISABLED);
    EXPECT_EQ(c.cellState, 0);
    // A missing goodsbkg.png: cells of no size, which nothing hits.
    const std::vector<ShopGoodsCell> flat = LayoutGoods(goods, FrameSizes{});
    EXPECT_TRUE(flat[4].cell.IsEmpty());
    std::vector<Rect> dirty;
    std::vector<ShopGoodsCell> page = flat;
    // The point is the cell's own top left corner, which would be inside a cell of any real size.
    // With left equal to right no x satisfies left <= x < right, so no state changes and nothing
    // is reported for repaint.
    CellsMouseMove(page, 0, 9, flat[4].cell.left, flat[4].cell.top, dirty);
    EXPECT_TRUE(dirty.empty());
}

TEST(ShopRules, PageText) {
    // Pages count from 0 in the code and from 1 in the text. The count rounds up: 27 goods fill 3
    // pages and 28 need 4. An empty list has 0 pages but still reads "1/1", so the text must not
    // be built from the bare count.
    const struct {
        int page, goods;
        const char* text;
        int pages;
    } cases[] = {{0, 0, "1/1", 0},  {0, 9, "1/1", 1},  {0, 10, "1/2", 2},
                 {1, 10, "2/2", 2}, {2, 27, "3/3", 3}, {0, 28, "1/4", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goods);
        EXPECT_EQ(PageText(c.page, c.goods), c.text);
        EXPECT_EQ(PageCount(c.goods), c.pages);
    }
    // PageLast is one past the page's last goods and stops at the end of the list: page 1 of 10
    // goods covers indexes 9 up to but not including 10, not up to 18.
    EXPECT_EQ(PageLast(1, 10), 10);
    EXPECT_EQ(PageFirst(1), 9);
}

// Mouse input on the one cell of a page, as (kind, point) steps.
enum Kind { Move, Down, Up };
struct Step {
    Kind kind;
    QPoint at;
};

// The button's own state remembers the press. Moving off puts it back to normal and so forgets the
// press; coming back only makes it hover, which is why a release there buys nothing. A press needs
// no move before it.
TEST(ShopRules, BuysOnlyOnAPressAndReleaseOverTheBuyButton) {
    const std::vector<ShopGoodsCell> laid = LayoutGoods({Goods(7)}, kFrames);
    const QPoint buy = laid[0].buyButton.ToQRect().center();
    const QPoint send = laid[0].sendButton.ToQRect().center();
    const QPoint inCell(laid[0].cell.left + 5, laid[0].cell.top + 5);
    const QPoint outside(5, 5);
    // Each case lists its steps, the action expected from the whole sequence and the buy button's
    // state after the last step.
    const struct {
        const char* name;
        std::vector<Step> steps;
        CellAction fired;
        int buyState;
    } cases[] = {
        {"press and release", {{Move, buy}, {Down, buy}, {Up, buy}}, CellAction::Buy, BTN_HOVER},
        {"press without a move first", {{Down, buy}, {Up, buy}}, CellAction::Buy, BTN_HOVER},
        {"press, off, release elsewhere",
         {{Down, buy}, {Move, inCell}, {Up, inCell}},
         CellAction::None,
         BTN_NORMAL},
        {"press, off the cell, release there",
         {{Down, buy}, {Move, outside}, {Up, outside}},
         CellAction::None,
         BTN_NORMAL},
        {"press, off, back, release",
         {{Down, buy}, {Move, inCell}, {Move, buy}, {Up, buy}},
         CellAction::None,
         BTN_HOVER},
        {"the send button never acts",
         {{Move, send}, {Down, send}, {Up, send}},
         CellAction::None,
         BTN_NORMAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, since the mouse functions change the cells in place and a
        // pressed or hovering button would carry over into the next case.
        std::vector<ShopGoodsCell> cells = laid;
        CellAction fired = CellAction::None;
        int which = -1;
        for (const Step& s : c.steps) {
            std::vector<Rect> dirty;
            if (s.kind == Move) CellsMouseMove(cells, 0, 1, s.at.x(), s.at.y(), dirty);
            if (s.kind == Down) CellsLButtonDown(cells, 0, 1, s.at.x(), s.at.y(), dirty);
            if (s.kind == Up) {
                const CellAction a = CellsLButtonUp(cells, 0, 1, s.at.x(), s.at.y(), dirty, &which);
                // Keeps an action from any step, so one fired too early would also show up in the
                // comparison after the loop.
                if (a != CellAction::None) fired = a;
            }
            EXPECT_EQ(cells[0].sendState, BTN_DISABLED);  // a state 3 is never touched
        }
        EXPECT_EQ(fired, c.fired);
        // The index is only checked when something fired; without an action it has no meaning to
        // rely on.
        if (c.fired != CellAction::None) {
            EXPECT_EQ(which, 0);
        }
        EXPECT_EQ(cells[0].buyState, c.buyState);
    }
}

TEST(ShopRules, CellStatesFollowTheMouseAndReportWhatChanged) {
    std::vector<ShopGoodsCell> cells = LayoutGoods({Goods(1), Goods(2)}, kFrames);
    const QPoint buy0 = cells[0].buyButton.ToQRect().center();
    std::vector<Rect> dirty;
    CellsMouseMove(cells, 0, 2, buy0.x(), buy0.y(), dirty);
    EXPECT_EQ(cells[0].cellState, 1);
    EXPECT_EQ(cells[0].buyState, BTN_HOVER);
    // The cell is reported before its button. The order matters to this comparison, and both
    // rectangles are listed although the button lies inside the cell.
    EXPECT_EQ(dirty, (std::vector<Rect>{cells[0].cell, cells[0].buyButton}));
    // The same point again changes nothing.
    dirty.clear();
    CellsMouseMove(cells, 0, 2, buy0.x(), buy0.y(), dirty);
    EXPECT_TRUE(dirty.empty());
    // Over the next cell: the first goes back, the second lights up.
    dirty.clear();
    // One pixel inside the second cell is clear of its buttons, so that cell adds only its own
    // rectangle, after the two that the first cell gives back.
    CellsMouseMove(cells, 0, 2, cells[1].cell.left + 1, cells[1].cell.top + 1, dirty);
    EXPECT_EQ(cells[0].cellState, 0);
    EXPECT_EQ(cells[0].buyState, BTN_NORMAL);
    EXPECT_EQ(cells[1].cellState, 1);
    EXPECT_EQ(dirty, (std::vector<Rect>{cells[0].cell, cells[0].buyButton, cells[1].cell}));
    // Only the page's cells are looked at.
    dirty.clear();
    // The range is half open: 0 to 1 covers cell 0 only. The point (0, 0) is outside both cells,
    // yet cell 1 stays lit because it was not in the range.
    CellsMouseMove(cells, 0, 1, 0, 0, dirty);
    EXPECT_EQ(cells[1].cellState, 1);
    // The result is the cell's index, or -1 for no picture. The left and top edges belong to the
    // picture, the right edge does not.
    EXPECT_EQ(PictureAt(cells, 0, 2, cells[1].picture.left, cells[1].picture.top), 1);
    EXPECT_EQ(PictureAt(cells, 0, 2, cells[1].picture.right, cells[1].picture.top), -1);
}

// Two rectangles are joined into their bounding box when they meet and their overlap reaches the
// threshold as a share of the smaller one. An overlap of 3 x 10 in areas of 100 is 0.3, below 0.5.
// At threshold 0 a shared edge is enough, but a gap still keeps them apart. In the chain, c covers
// 50 of a's 100, exactly 0.5, which counts; the grown a (0 to 25) then covers 50 of b's 100.
TEST(ShopRules, MergesRepaintRectangles) {
    const struct {
        const char* name;
        std::vector<Rect> in;
        double threshold;
        std::vector<Rect> out;
    } cases[] = {
        {"touching edges at 0", {{0, 0, 10, 10}, {10, 0, 20, 10}}, 0, {{0, 0, 20, 10}}},
        {"touching edges at 0.5",
         {{0, 0, 10, 10}, {10, 0, 20, 10}},
         0.5,
         {{0, 0, 10, 10}, {10, 0, 20, 10}}},
        {"30% overlap at 0.5",
         {{0, 0, 10, 10}, {7, 0, 17, 10}},
         0.5,
         {{0, 0, 10, 10}, {7, 0, 17, 10}}},
        {"30% overlap at 0", {{0, 0, 10, 10}, {7, 0, 17, 10}}, 0, {{0, 0, 17, 10}}},
        {"apart", {{0, 0, 10, 10}, {30, 30, 40, 40}}, 0, {{0, 0, 10, 10}, {30, 30, 40, 40}}},
        // A missing goodsbkg.png gives empty cells: they are dropped, not divided by.
        {"empty dropped", {{5, 5, 5, 5}, {0, 0, 10, 10}, {3, 3, 3, 9}}, 0, {{0, 0, 10, 10}}},
        {"only empties", {{5, 5, 5, 5}}, 0, {}},
        // First pass: c joins a; the next pass (0.5) joins b to the grown a; then stable.
        {"a chain until stable",
         {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 0, 25, 10}},
         0.5,
         {{0, 0, 30, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MergeDirtyRects(c.in, c.threshold), c.out);
    }
}

TEST(ShopRules, TipListsTheCoverPiecesEmptyOnesIncluded) {
    PropInfo prop;
    prop.name = "小喇叭";
    prop.use = "在聊天框中使用";
    prop.dsp = std::string(25, 'x');  // 25 bytes: two lines
    GoodsInfo goods;
    goods.cover = "a,,b";
    // Four different numbers, so that an item's colour tells which field it was taken from.
    const GoodsTipColours colours{1, 2, 3, 4};
    const std::vector<TipTextItem> items = GoodsTipItems(prop, goods, colours);
    std::vector<std::string> texts;
    for (const TipTextItem& i : items) texts.push_back(i.text);
    // The empty piece between the two commas keeps a row of its own, so the cover takes three
    // rows, at 30, 45 and 60, and what follows is pushed down accordingly.
    EXPECT_EQ(texts, (std::vector<std::string>{"小喇叭", "包含： ", "a", "", "b", "使用： ",
                                               "在聊天框中使用", "描叙： ", std::string(25, 'x')}));
    EXPECT_EQ(items[2].rect, (Rect{45, 30, 189, 42}));
    EXPECT_EQ(items[3].rect, (Rect{45, 45, 189, 57}));
    EXPECT_EQ(items[4].rect, (Rect{45, 60, 189, 72}));
    EXPECT_EQ(items[5].rect, (Rect{10, 77, 46, 89}));  // 30 + 3 x 15 + 2
    EXPECT_EQ(items[6].rect, (Rect{45, 77, 189, 89}));
    EXPECT_EQ(items[6].format, unsigned{DT_WORDBREAK});
    // The 25 bytes need two lines of 12 pixels, so the box is 24 high, from 94 to 118. The tip's
    // height is that lower edge plus 10, giving 128.
    EXPECT_EQ(items[8].rect, (Rect{45, 94, 189, 118}));
    EXPECT_EQ(items[0].colour, 1u);
    EXPECT_EQ(items[3].colour, 2u);
    EXPECT_EQ(items[8].colour, 4u);
    EXPECT_EQ(TipSize(items), QSize(200, 128));
    // Without a cover the use line follows the name.
    EXPECT_EQ(GoodsTipItems(prop, GoodsInfo{}, colours)[1].rect, (Rect{10, 32, 46, 44}));
}

// A line holds 24 bytes and is 12 pixels high, and empty text still takes one line. Chinese
// characters count as two bytes each: 13 of them make 26 bytes and need a second line. Counting
// their three UTF-8 bytes instead would already wrap the 12 characters.
TEST(ShopRules, TipTextHeightCountsGbkBytes) {
    const struct {
        std::string text;
        int height;
    } cases[] = {{"", 12},
                 {std::string(24, 'a'), 12},
                 {std::string(25, 'a'), 24},
                 {"一二三四五六七八九十一二", 12},  // 12 characters, 24 bytes
                 {"一二三四五六七八九十一二三", 24},
                 {std::string(48, 'a'), 24},
                 {std::string(49, 'a'), 36}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TipTextHeight(c.text), c.height);
    }
}

// The two functions differ on other currencies: for 3 the shop's text is empty, while for 5 the
// purchase dialog falls back to the gold unit.
TEST(ShopRules, AmountTexts) {
    EXPECT_EQ(ShopAmountText(1, 100), "100金币");
    EXPECT_EQ(ShopAmountText(2, 5), "5元宝");
    EXPECT_EQ(ShopAmountText(3, 100), "");
    EXPECT_EQ(BuyAmountText(2, 5), "5元宝");
    EXPECT_EQ(BuyAmountText(5, 300), "300金币");
    // 3,000,000 x 999 is beyond int32.
    EXPECT_EQ(BuyAmountText(1, int64_t{3000000} * 999), "2997000000金币");
}

// Text that is empty or no number counts as 0 before the step, and the result is held between 1
// and 999. So "abc" plus 1 gives 1, and an empty field minus 1 gives 1 rather than -1.
TEST(BuyRules, QuantityButtonsAndTyping) {
    const struct {
        const char* text;
        int step, quantity;
    } steps[] = {{"1", -1, 1}, {"1", 1, 2}, {"999", 1, 999}, {"998", 1, 999},
                 {"", 1, 1},   {"", -1, 1}, {"abc", 1, 1},   {"500", -1, 499}};
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.text) + " " + std::to_string(s.step));
        EXPECT_EQ(BuyRules::StepQuantity(s.text, s.step), s.quantity);
    }
    const struct {
        const char* text;
        bool takes;
        int quantity;
        const char* rewrite;
    } edits[] = {{"", false, 0, ""},   {"0", false, 0, "1"},   {"00", false, 0, "1"},
                 {"7", true, 7, ""},   {"999", true, 999, ""}, {"1000", false, 0, "999"},
                 {"010", true, 10, ""}};
    // An empty rewrite means the field is left as it is. Empty text is neither taken nor
    // rewritten, so the player can clear the field before typing; "010" is taken as 10 with its
    // zero left standing. Zero and values above 999 are not taken but replaced by the nearest
    // limit.
    for (const auto& e : edits) {
        SCOPED_TRACE(e.text);
        const BuyRules::EditChange change = BuyRules::OnEditChange(e.text);
        EXPECT_EQ(change.takes, e.takes);
        if (e.takes) {
            EXPECT_EQ(change.quantity, e.quantity);
        }
        EXPECT_EQ(change.rewrite, e.rewrite);
    }
    EXPECT_EQ(BuyRules::ClampQuantity(1001), 999);
    EXPECT_EQ(BuyRules::ClampQuantity(-5), 1);
}

}  // namespace
