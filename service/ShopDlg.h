// CShopDlg: the lobby's shop, a movable pop-up that lists the goods of the shop catalogue nine
// to a page in three rows of three, filtered by one of seven category buttons. Each goods shows
// its item's picture, name, price and discounted price, a buy button that opens the purchase
// dialog and a send button that stays disabled; resting on a picture shows the goods tip. The
// main window creates it once, gives it the catalogue (SetGoods) and shows it with its button
// 1013. The shop sends nothing itself. User-interface thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "service/ShopRules.h"
#include "skin/DeferredImage.h"
#include "skin/SkinWindow.h"
#include "skin/TipItem.h"

class CBuyDlg;
class CTipDlg;
class IShopOwner;

class CShopDlg : public CSkinWindow<QDialog> {
  public:
    enum : int {
        kCloseBtn = 1000,
        kPrevBtn = 1001,
        kNextBtn = 1002,
        kAllBtn = 1003,  // 1004 to 1009: type bits 0 to 5
        kBagBtn = 1015,
    };
    static constexpr int kDragBand = 40;  // a press at y <= 40 on no button drags
    static constexpr int kTipHoverMs = 200;

    explicit CShopDlg(QWidget* parent = nullptr);
    ~CShopDlg() override;

    // The main window, over which the lobby shows it; set before BuildControls.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    // The main window's catalogue and requests, handed on to the purchase dialog; null: every
    // item reads as unknown and the bag button does nothing.
    void SetShopOwner(IShopOwner* owner);
    // Once, with "<skin root>shop\": colours, background (window size + 1), frame sizes,
    // buttons, page text, tip and purchase dialog.
    void BuildControls(const std::string& skinFolder) override;
    // A skin switch: colours and the images that loaded before; the layout stays.
    void ReloadSkin(const std::string& skinFolder) override;
    // The catalogue in its order: the seven lists, then category 1003.
    void SetGoods(const std::vector<GoodsInfo>& goods);
    void OnBtnClick(int id) override;

    // A list laid out with this skin's frame sizes.
    std::vector<ShopGoodsCell> LayoutGoods(const std::vector<GoodsInfo>& goods) const;
    static std::vector<Rect> MergeDirtyRects(const std::vector<Rect>& rects, double threshold) {
        return ShopRules::MergeDirtyRects(rects, threshold);
    }
    // The tip of a goods, at (x, y) of this window.
    void ShowGoodsTip(int itemId, const GoodsInfo& goods, int x, int y);
    // The mouse rested on the window.
    void OnMouseHover(int x, int y) override;
    // The cells' strips go with the background while the shop is hidden.
    void DropPictures() override;

    int Category() const { return m_category; }
    int Page() const { return m_page; }
    const TipTextItem& PageText() const { return m_pageText; }
    const std::vector<ShopGoodsCell>& CurrentList() const { return m_current; }
    const std::vector<ShopGoodsCell>& CategoryList(int button) const;
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    CTipDlg* TipWnd() const { return m_tip; }
    CBuyDlg* BuyDlg() const { return m_buyDlg; }
    const ShopRules::FrameSizes& Frames() const { return m_frames; }

  protected:
    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void paintEvent(QPaintEvent* event) override;
    bool RouteCloseRequest() override;

  private:
    struct Colours {
        COLORREF indexText = 0, goodsName = 0, name = 0, gold = 0, ingot = 0;
        COLORREF tipBkg = 0, tipShadow = 0;
        ShopRules::GoodsTipColours tip;
    };
    void ReadColours();
    void LoadCellImages();
    void SelectCategory(int id);
    void SetPage(int page);
    void Invalidate(const std::vector<Rect>& dirty);
    void HideTip();
    void DrawCell(QPainter& painter, const ShopGoodsCell& c) const;
    void OnBuyClicked(const ShopGoodsCell& c);
    void OnSendClicked(const ShopGoodsCell&) {}

    QWidget* m_owner = nullptr;
    IShopOwner* m_shop = nullptr;
    Colours m_colours;
    // Decoded when the shop paints, let go while it is hidden.
    CDeferredImage m_cellImage;
    CDeferredImage m_buyImage;
    CDeferredImage m_sendImage;
    ShopRules::FrameSizes m_frames;
    std::array<std::vector<ShopGoodsCell>, ShopRules::kCategoryCount> m_lists;
    int m_category = 0;
    std::vector<ShopGoodsCell> m_current;
    int m_page = 0;
    TipTextItem m_pageText;
    CTipDlg* m_tip = nullptr;     // a child
    CBuyDlg* m_buyDlg = nullptr;  // a child
};
