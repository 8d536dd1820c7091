/*
 * Turns a goods list into paged grid cells, runs their button states under the mouse, and builds
 * the texts and rectangles the shop draws. SplitCategories yields the lists that LayoutGoods
 * places; its cells then go to the three mouse functions and PictureAt. Cells of different pages
 * share the same coordinates, so those four need the [first, last) range of a single page, inside
 * the vector's bounds. The mouse functions append to dirty without clearing it, and
 * MergeDirtyRects shortens such a list.
 */
#include "service/ShopRules.h"

#include <algorithm>

#include "util/CodePage.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/StringUtil.h"

namespace ShopRules {

namespace {

constexpr char kTipNameFont[] = "宋体,14,1";
constexpr char kTipTextFont[] = "宋体,12,0";

// The right and bottom edges are outside, so a point on the common edge of two touching rectangles
// belongs to one of them only, and an empty rectangle holds no point.
bool Holds(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A state the mouse may change (never 3) set to value; its rectangle is dirty when it changed.
void Set(int32_t& state, int32_t value, const Rect& rect, std::vector<Rect>& dirty) {
    // Cells away from the mouse are reset on each event; the equality test keeps those repeats out
    // of dirty.
    if (state == BTN_DISABLED || state == value) return;
    state = value;
    dirty.push_back(rect);
}

// Off the cell, or off that button: back to 0 unless 0 or 3.
void Reset(int32_t& state, const Rect& rect, std::vector<Rect>& dirty) {
    Set(state, BTN_NORMAL, rect, dirty);
}

void ResetCell(ShopGoodsCell& c, std::vector<Rect>& dirty) {
    Reset(c.cellState, c.cell, dirty);
    Reset(c.buyState, c.buyButton, dirty);
    Reset(c.sendState, c.sendButton, dirty);
}

TipTextItem TipText(const std::string& text, const char* font, COLORREF colour, Rect rect,
                    unsigned format = 0) {
    TipTextItem item;
    item.text = text;
    item.font = GetFont(font);
    item.colour = colour;
    item.format = format;
    item.rect = rect;
    return item;
}

// The width is widened to 64 bits before the product, so a large rectangle does not overflow int.
int64_t Area(const Rect& r) { return int64_t{r.Width()} * r.Height(); }

// One pass; true when something merged.
bool MergePass(const std::vector<Rect>& in, double threshold, std::vector<Rect>& out) {
    out.clear();
    bool merged = false;
    for (const Rect& p : in) {
        bool taken = false;
        for (Rect& q : out) {
            const Rect meet{std::max(p.left, q.left), std::max(p.top, q.top),
                            std::min(p.right, q.right), std::min(p.bottom, q.bottom)};
            // Rectangles that only share an edge get past this test with a meeting area of 0, so
            // they merge only at a threshold of 0 or less.
            if (meet.left > meet.right || meet.top > meet.bottom) continue;
            const double smaller = static_cast<double>(std::min(Area(p), Area(q)));
            // Two 10 x 10 squares shifted by 5 meet in 50 of 100, a ratio of 0.5, which merges at
            // threshold 0.5. Were the smaller area 0, 0/0 would give NaN, fail this comparison and
            // merge, so callers must drop empty rectangles first.
            if (static_cast<double>(Area(meet)) / smaller < threshold) continue;
            q = Rect{std::min(p.left, q.left), std::min(p.top, q.top), std::max(p.right, q.right),
                     std::max(p.bottom, q.bottom)};
            taken = true;
            merged = true;
            // One merge per rectangle: the grown q may now meet others already kept, which is left
            // to the next pass.
            break;
        }
        if (!taken) out.push_back(p);
    }
    return merged;
}

}  // namespace

std::array<std::vector<GoodsInfo>, kCategoryCount> SplitCategories(
    const std::vector<GoodsInfo>& goods) {
    std::array<std::vector<GoodsInfo>, kCategoryCount> lists;
    for (const GoodsInfo& g : goods) {
        lists[0].push_back(g);
        for (int bit = 0; bit < kCategoryCount - 1; ++bit) {
            // Bit k goes to list k + 1 because list 0 holds everything. Type 5 (bits 0 and 2)
            // lands in lists 0, 1 and 3; type 0 in list 0 alone.
            if ((g.type & (1 << bit)) != 0) lists[static_cast<size_t>(bit) + 1].push_back(g);
        }
    }
    return lists;
}

std::vector<ShopGoodsCell> LayoutGoods(const std::vector<GoodsInfo>& goods,
                                       const FrameSizes& frames) {
    // With a missing image the size is zero: the cell or button is then empty, and Holds never
    // finds the mouse in it.
    const int cw = frames.cell.width();
    const int ch = frames.cell.height();
    std::vector<ShopGoodsCell> cells;
    cells.reserve(goods.size());
    for (size_t i = 0; i < goods.size(); ++i) {
        // With cells of 170 x 120, index 13 has slot 4, column 1 and row 1: left = 15 + 171 = 186,
        // top = 98 + 130 = 228.
        const int slot = static_cast<int>(i % kPerPage);
        const int left = 15 + (slot % 3) * (cw + 1);
        const int top = 98 + (slot / 3) * (ch + 10);
        ShopGoodsCell c;
        c.goods = goods[i];
        c.cell = Rect{left, top, left + cw, top + ch};
        c.picture = Rect{left + 19, top + 28, left + 79, top + 88};
        c.buyButton = Rect{left + 100, top + 87, left + 100 + frames.buy.width(),
                           top + 87 + frames.buy.height()};
        c.sendButton = Rect{left + 160, top + 87, left + 160 + frames.send.width(),
                            top + 87 + frames.send.height()};
        cells.push_back(c);
    }
    return cells;
}

int PageCount(int goodsCount) {
    // 19 goods give 2 full pages and a rest of 1, so 3 pages; 18 give exactly 2.
    return goodsCount / kPerPage + (goodsCount % kPerPage != 0 ? 1 : 0);
}

std::string PageText(int page, int goodsCount) {
    std::string text;
    // page counts from 0 and is shown from 1.
    FormatString(text, "%d/%d", page + 1, std::max(1, PageCount(goodsCount)));
    return text;
}

void CellsMouseMove(std::vector<ShopGoodsCell>& cells, int first, int last, int x, int y,
                    std::vector<Rect>& dirty) {
    for (int i = first; i < last; ++i) {
        ShopGoodsCell& c = cells[static_cast<size_t>(i)];
        if (!Holds(c.cell, x, y)) {
            ResetCell(c, dirty);
            continue;
        }
        if (c.cellState == 0) Set(c.cellState, 1, c.cell, dirty);
        // The pairs hold pointers into the cell, so writing through state changes the cell itself.
        for (auto [state, rect] :
             {std::pair{&c.buyState, &c.buyButton}, std::pair{&c.sendState, &c.sendButton}}) {
            if (!Holds(*rect, x, y)) {
                Reset(*state, *rect, dirty);
            } else if (*state == BTN_NORMAL) {
                // Only a normal button becomes hovered: a pressed one stays pressed while the
                // mouse moves on it. Once the mouse leaves it falls back to normal, so returning
                // gives hover and the later release fires nothing.
                Set(*state, BTN_HOVER, *rect, dirty);
            }
        }
    }
}

void CellsLButtonDown(std::vector<ShopGoodsCell>& cells, int first, int last, int x, int y,
                      std::vector<Rect>& dirty) {
    for (int i = first; i < last; ++i) {
        ShopGoodsCell& c = cells[static_cast<size_t>(i)];
        if (!Holds(c.cell, x, y)) {
            ResetCell(c, dirty);
            continue;
        }
        for (auto [state, rect] :
             {std::pair{&c.buyState, &c.buyButton}, std::pair{&c.sendState, &c.sendButton}}) {
            if (Holds(*rect, x, y)) {
                // Set leaves a disabled button alone, so a press on it is lost here and the
                // release skips it too.
                Set(*state, BTN_PRESSED, *rect, dirty);
            } else {
                Reset(*state, *rect, dirty);
            }
        }
    }
}

CellAction CellsLButtonUp(std::vector<ShopGoodsCell>& cells, int first, int last, int x, int y,
                          std::vector<Rect>& dirty, int* which) {
    CellAction fired = CellAction::None;
    for (int i = first; i < last; ++i) {
        ShopGoodsCell& c = cells[static_cast<size_t>(i)];
        if (!Holds(c.cell, x, y)) {
            ResetCell(c, dirty);
            continue;
        }
        const std::pair<int32_t*, const Rect*> buttons[] = {{&c.buyState, &c.buyButton},
                                                            {&c.sendState, &c.sendButton}};
        for (size_t b = 0; b < 2; ++b) {
            int32_t& state = *buttons[b].first;
            const Rect& rect = *buttons[b].second;
            if (!Holds(rect, x, y)) {
                Reset(state, rect, dirty);
            } else if (state != BTN_HOVER && state != BTN_DISABLED) {
                Set(state, BTN_HOVER, rect, dirty);
                if (fired == CellAction::None) {
                    fired = b == 0 ? CellAction::Buy : CellAction::Send;
                    // *which is written only when something fires; it is an index into the whole
                    // list, not a slot on the page. Callers may pass null.
                    if (which != nullptr) *which = i;
                }
            }
        }
    }
    return fired;
}

int PictureAt(const std::vector<ShopGoodsCell>& cells, int first, int last, int x, int y) {
    for (int i = first; i < last; ++i) {
        if (Holds(cells[static_cast<size_t>(i)].picture, x, y)) return i;
    }
    return -1;
}

std::vector<Rect> MergeDirtyRects(const std::vector<Rect>& rects, double threshold) {
    // An empty rectangle has no area to compare with: it would divide by zero.
    std::vector<Rect> in;
    for (const Rect& r : rects) {
        if (!r.IsEmpty()) in.push_back(r);
    }
    std::vector<Rect> out;
    bool merged = MergePass(in, threshold, out);
    // Each merging pass shortens the list, so the loop ends. Take spans 0-10, 14-24 and 4-19 of
    // equal height at 0.5: the third meets the first in 6 of 10 and makes 0-19; the next pass
    // finds 5 of 10 with 14-24 and makes 0-24.
    while (merged) {
        in.swap(out);
        merged = MergePass(in, 0.5, out);
    }
    return out;
}

int TipTextHeight(const std::string& text) {
    const size_t bytes = GbkLength(text);
    // GBK uses two bytes for a Chinese character, so 24 bytes are 12 characters; at 12 pixels each
    // they fill the 144-pixel column from 45 to 189. Beyond 48 bytes the height stays 36 however
    // long the text is.
    if (bytes <= 24) return 12;
    if (bytes <= 48) return 24;
    return 36;
}

std::vector<TipTextItem> GoodsTipItems(const PropInfo& prop, const GoodsInfo& goods,
                                       const GoodsTipColours& colours) {
    std::vector<TipTextItem> items;
    items.push_back(TipText(prop.name, kTipNameFont, colours.propName, Rect{10, 10, 190, 23}));
    // With two cover pieces (y 30 and 45) the use text starts at 62; if it is 30 bytes long it
    // takes 24, and the description starts at 62 + 24 + 5 = 91. Without a cover the use text
    // starts at 32.
    int y = 30;
    if (!goods.cover.empty()) {
        items.push_back(TipText("包含： ", kTipTextFont, colours.cover, Rect{10, y, 46, y + 12}));
        std::vector<std::string> pieces;
        SplitString(goods.cover, ',', pieces);
        for (const std::string& piece : pieces) {
            items.push_back(TipText(piece, kTipTextFont, colours.cover, Rect{45, y, 189, y + 12}));
            y += 15;
        }
    }
    y += 2;
    items.push_back(TipText("使用： ", kTipTextFont, colours.use, Rect{10, y, 46, y + 12}));
    int h = TipTextHeight(prop.use);
    items.push_back(
        TipText(prop.use, kTipTextFont, colours.use, Rect{45, y, 189, y + h}, DT_WORDBREAK));
    y += h + 5;
    items.push_back(TipText("描叙： ", kTipTextFont, colours.dsp, Rect{10, y, 46, y + 12}));
    h = TipTextHeight(prop.dsp);
    items.push_back(
        TipText(prop.dsp, kTipTextFont, colours.dsp, Rect{45, y, 189, y + h}, DT_WORDBREAK));
    return items;
}

QSize TipSize(const std::vector<TipTextItem>& items) {
    // Starting from 0, an empty item list gives a 10 x 10 tip.
    int right = 0;
    int bottom = 0;
    for (const TipTextItem& item : items) {
        right = std::max(right, item.rect.right);
        bottom = std::max(bottom, item.rect.bottom);
    }
    return QSize(right + 10, bottom + 10);
}

std::string ShopAmountText(int pricetype, int64_t amount) {
    std::string text;
    // %lld needs a long long, while int64_t is plain long on some platforms, hence the cast.
    if (pricetype == 1) FormatString(text, "%lld金币", static_cast<long long>(amount));
    if (pricetype == 2) FormatString(text, "%lld元宝", static_cast<long long>(amount));
    return text;
}

std::string BuyAmountText(int pricetype, int64_t amount) {
    std::string text;
    FormatString(text, pricetype == 2 ? "%lld元宝" : "%lld金币", static_cast<long long>(amount));
    return text;
}

}  // namespace ShopRules
