// CBagDlg: the bag, a movable pop-up that shows the items the player owns as pictures in a grid
// of cells read from the skin, each with its count, and that keeps the item counts for the
// whole lobby. Resting on an item shows its tip; a double click asks the main window to use it
// (WM_LOBBY_USEPROP). The main window creates it once, keeps the counts current (SetProp,
// AddProp, SubProp), reads them (GetPropCount) and shows it with its button 1016. There is no
// scrolling: items beyond the last cell keep their counts but are not shown. User-interface
// thread only.
#pragma once

#include <memory>
#include <string>

#include "service/BagItems.h"
#include "skin/SkinWindow.h"

class CTipDlg;
class IShopOwner;

class CBagDlg : public CSkinWindow<QDialog> {
  public:
    static constexpr int kCloseBtn = 1001;
    static constexpr int kTipHoverMs = 200;
    static constexpr int kHoverAlpha = 150;

    explicit CBagDlg(QWidget* parent = nullptr);
    ~CBagDlg() override;

    // The main window: receives WM_LOBBY_USEPROP. Set before BuildControls.
    void SetOwner(QObject* owner) { m_owner = owner; }
    // The main window's catalogue; null: every item reads as unknown.
    void SetShopOwner(IShopOwner* owner) { m_shop = owner; }
    // Once, with "<skin root>bag\": background (size + 1), highlight, button, colours, tip and
    // the grid. The window is not centred here.
    void BuildControls(const std::string& skinFolder) override;
    // A skin switch: images that loaded before, button strip, colours; grid and counts stay.
    void ReloadSkin(const std::string& skinFolder) override;
    void OnBtnClick(int id) override;

    void SetProp(int id, int count);
    void AddProp(int id, int count);
    void SubProp(int id, int count);
    int GetPropCount(int id) const { return m_items.GetPropCount(id); }
    // The expiry date of a time-limited item, shown in its tip.
    void SetValidity(int id, const std::string& text) { m_items.SetValidity(id, text); }

    // The tip of an item, at (x, y) of this window.
    void ShowPropTip(int id, int x, int y);
    // The tip of the item under the pointer, where it covers no cell of the grid.
    void OnMouseHover(int x, int y) override;

    const CBagItems& Items() const { return m_items; }
    const CBagGrid& Grid() const { return m_grid; }
    int HoverSlot() const { return m_hover; }
    int SelectedSlot() const { return m_selected; }
    // The highlight rectangle of a slot (the size of onbkg.png centred in its cell).
    Rect HighlightArea(int slot) const;
    IBtnGroup* Buttons() const { return m_btnGroup.get(); }
    CTipDlg* TipWnd() const { return m_tip; }

  protected:
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnMouseLeave() override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void ReadColours();
    void HideTip();
    // Repaints, and shows the tip of the item now in the cell under the pointer.
    void ItemsChanged();
    // The tip of the item of an item slot, beside the slot.
    void ShowSlotTip(int slot);
    std::vector<TipTextItem> TipItems(int id) const;
    int ItemSlotAt(int x, int y) const;

    QObject* m_owner = nullptr;
    IShopOwner* m_shop = nullptr;
    std::unique_ptr<QImage> m_highlight;
    CBagItems m_items;
    CBagGrid m_grid;
    int m_hover = -1;
    int m_selected = -1;
    COLORREF m_numColour = 0;
    BagTipColours m_tipColours;
    CTipDlg* m_tip = nullptr;  // a child
};
