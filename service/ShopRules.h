// The shop's rules without a window: the seven category lists, the layout of a list on its
// pages, the page text, the mouse states of the goods cells, the merge of repaint rectangles,
// the goods tip's items and the amount texts. The shop window (ShopDlg.h) holds them and the
// purchase dialog shares the amount rules. Free of shared state; user-interface thread.
#pragma once

#include <QSize>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/Catalogues.h"
#include "skin/IBtnGroup.h"
#include "skin/TipItem.h"
#include "util/Color.h"
#include "util/Rect.h"

// One goods in one category list, with its place on its page and its mouse states.
struct ShopGoodsCell {
    GoodsInfo goods;
    int32_t cellState = 0;  // 0 normal, 1 mouse over the cell: the frame of goodsbkg.png
    Rect cell;
    Rect picture;  // 60 x 60: the item picture and the tip's hover area
    int32_t sendState = BTN_DISABLED;
    Rect sendButton;
    int32_t buyState = BTN_NORMAL;
    Rect buyButton;
};

namespace ShopRules {

constexpr int kPerPage = 9;
// The category buttons 1003 (all goods) to 1009 (type bit 5).
constexpr int kFirstCategory = 1003;
constexpr int kCategoryCount = 7;

// The frame sizes the layout takes from the skin (zero for a missing image).
struct FrameSizes {
    QSize cell;  // one frame of goodsbkg.png
    QSize buy;   // one frame of btn_buy.png
    QSize send;  // one frame of btn_send.png
};

// List k of the result is category 1003 + k: all goods, then one list per type bit 0 to 5, each
// in the order given.
std::array<std::vector<GoodsInfo>, kCategoryCount> SplitCategories(
    const std::vector<GoodsInfo>& goods);

// Cells of a list: slot = position mod 9, three rows of three.
std::vector<ShopGoodsCell> LayoutGoods(const std::vector<GoodsInfo>& goods,
                                       const FrameSizes& frames);

// n goods: n / 9 pages, one more for a rest; 0 for an empty list.
int PageCount(int goodsCount);
// "current/count", "1/1" for an empty list.
std::string PageText(int page, int goodsCount);
// The positions [first, last) of a page's goods in a list of n.
inline int PageFirst(int page) { return page * kPerPage; }
inline int PageLast(int page, int goodsCount) {
    return std::min(goodsCount, page * kPerPage + kPerPage);
}

// What a release over a cell's button fires.
enum class CellAction { None, Buy, Send };

// The cells of the current page under the mouse. Each call changes states by the shop's rules
// (a state 3 is never touched) and appends the rectangle of every state that changed to dirty.
void CellsMouseMove(std::vector<ShopGoodsCell>& cells, int first, int last, int x, int y,
                    std::vector<Rect>& dirty);
void CellsLButtonDown(std::vector<ShopGoodsCell>& cells, int first, int last, int x, int y,
                      std::vector<Rect>& dirty);
// Returns what fired, with the cell in *which.
CellAction CellsLButtonUp(std::vector<ShopGoodsCell>& cells, int first, int last, int x, int y,
                          std::vector<Rect>& dirty, int* which);
// The first cell of the page whose picture holds the point; -1 when none.
int PictureAt(const std::vector<ShopGoodsCell>& cells, int first, int last, int x, int y);

// Empty rectangles are dropped; then in order each rectangle merges into the first kept one it
// meets (touching counts) when the meeting area over the smaller area reaches threshold, and is
// kept otherwise. A pass that merged anything is followed by passes at 0.5 until one merges
// nothing.
std::vector<Rect> MergeDirtyRects(const std::vector<Rect>& rects, double threshold);

// The height of a use or description text in the tips: 12 up to 24 GBK bytes, 24 up to 48,
// else 36.
int TipTextHeight(const std::string& text);

struct GoodsTipColours {
    COLORREF propName = 0, cover = 0, use = 0, dsp = 0;
};
// The goods tip's text items, y running down from the name.
std::vector<TipTextItem> GoodsTipItems(const PropInfo& prop, const GoodsInfo& goods,
                                       const GoodsTipColours& colours);
// The tip's size around its items: largest right + 10 by largest bottom + 10.
QSize TipSize(const std::vector<TipTextItem>& items);

// The shop's amounts: pricetype 1 "%d金币", 2 "%d元宝", any other nothing.
std::string ShopAmountText(int pricetype, int64_t amount);
// The purchase dialog's: pricetype 2 "%d元宝", any other "%d金币".
std::string BuyAmountText(int pricetype, int64_t amount);

}  // namespace ShopRules
