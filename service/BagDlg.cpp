/*
 * Draws the bag window and turns pointer events and count changes into repaints, tips and use
 * requests. Counts and display order live in m_items and cell geometry in m_grid; slot i pairs
 * entry i of the order with cell i of the grid, and this class joins the two. Pointer positions go
 * through ItemSlotAt and count changes through ItemsChanged; both can lead to ShowSlotTip, which
 * finds a place for the tip and passes it to ShowPropTip. Until BuildControls has run there are no
 * cells, buttons or tip, and the null tests let counts arrive before that.
 */
#include "service/BagDlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "base/LogThread.h"
#include "platform/WindowMessage.h"
#include "service/ShopOwner.h"
#include "service/ShopRules.h"
#include "skin/BtnGoup.h"
#include "skin/SkinAssets.h"
#include "skin/TipDlg.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/ResourceCache.h"
#include "util/SkinIni.h"

namespace {

constexpr char kCloseStrip[] = "..\\common\\btn_cls.png";

SkinVariant BagVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::TitleBand;  // y <= 35
    variant.cancel = SkinVariant::CancelKey::Close1001;
    return variant;
}

}  // namespace

CBagDlg::CBagDlg(QWidget* parent) : CSkinWindow<QDialog>(BagVariant(), parent) {
    SetHoverInterval(kTipHoverMs);
}

CBagDlg::~CBagDlg() = default;

void CBagDlg::BuildControls(const std::string& skinFolder) {
    // Stored first because ReadColours builds its config.ini path from m_skinFolder.
    m_skinFolder = skinFolder;
    if (LoadBackground(skinFolder + "bkg.png")) {
        resize(m_background.width() + 1, m_background.height() + 1);
        move(0, 0);
    }
    m_highlight = SkinLoadImage(skinFolder + "onbkg.png");
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    m_btnGroup->AddButton(kCloseBtn, skinFolder + kCloseStrip, 448, 5, true, BTN_NORMAL);
    ReadColours();
    const std::string ini = skinFolder + "config.ini";
    // The tip belongs to this window as a child, so nothing here deletes it. A second run of this
    // method would add another tip beside the first.
    m_tip = new CTipDlg(nullptr, this);
    m_tip->SetColours(IniReadColor("tip", "bkgcolor", ini),
                      IniReadColor("tip", "shadowcolor", ini));
    m_tip->SetFonts(GetFont("宋体,12,0"), GetFont("宋体,12,0,1"));
    m_grid.Read(ini);
}

void CBagDlg::ReadColours() {
    const std::string ini = m_skinFolder + "config.ini";
    m_numColour = IniReadColor("tip", "numcolor", ini);
    m_tipColours.name = IniReadColor("tip", "namecolor", ini);
    m_tipColours.use = IniReadColor("tip", "usecolor", ini);
    m_tipColours.day = IniReadColor("tip", "daycolor", ini);
    m_tipColours.dsp = IniReadColor("tip", "dspcolor", ini);
}

void CBagDlg::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (m_background) m_background.Load(skinFolder + "bkg.png");
    if (m_highlight) m_highlight = SkinLoadImage(skinFolder + "onbkg.png");
    if (m_btnGroup) m_btnGroup->SetButtonImage(kCloseBtn, skinFolder + kCloseStrip);
    ReadColours();
    if (m_tip != nullptr) {
        const std::string ini = skinFolder + "config.ini";
        m_tip->SetColours(IniReadColor("tip", "bkgcolor", ini),
                          IniReadColor("tip", "shadowcolor", ini));
        m_tip->update();
    }
    update();
}

void CBagDlg::OnBtnClick(int id) {
    // Hides instead of destroying: the object holds the lobby's item counts, which must outlast
    // the time the bag is on screen.
    if (id == kCloseBtn) hide();
}

void CBagDlg::SetProp(int id, int count) {
    m_items.SetProp(id, count);
    // Runs even when m_items refused the count; the cost is then one repaint of unchanged data.
    ItemsChanged();
}

void CBagDlg::AddProp(int id, int count) {
    m_items.AddProp(id, count);
    ItemsChanged();
}

void CBagDlg::SubProp(int id, int count) {
    m_items.SubProp(id, count);
    ItemsChanged();
}

Rect CBagDlg::HighlightArea(int slot) const {
    // Without a highlight image the size is QSize(), which is -1 by -1, so the area holds no
    // pixel. paintEvent draws no highlight in that case either.
    return m_grid.HighlightArea(slot, m_highlight ? m_highlight->size() : QSize());
}

// Needs both a cell under the point and an item in it. With 3 items in a grid of 20 cells, a point
// in cell 5 gives slot 5 from the grid, but no item, so the result is -1.
int CBagDlg::ItemSlotAt(int x, int y) const {
    const int slot = m_grid.SlotAt(x, y);
    return m_items.IsItemSlot(slot) ? slot : -1;
}

void CBagDlg::ItemsChanged() {
    update();
    // A shown tip is about its cell: the items may have moved under it.
    if (m_tip == nullptr || !m_tip->isVisible()) return;
    // m_hover is a slot, not an item id, so it can outlive its item. With 3 items and the pointer
    // on slot 2, using up any one of them leaves slots 0 and 1, and the tip goes; with the pointer
    // on slot 0, using up that item brings the next one into the slot and its tip is shown.
    if (m_hover >= 0 && m_items.IsItemSlot(m_hover)) {
        ShowSlotTip(m_hover);
    } else {
        HideTip();
    }
}

void CBagDlg::HideTip() {
    if (m_tip != nullptr && m_tip->isVisible()) m_tip->hide();
}

void CBagDlg::OnMouseMove(int x, int y) {
    // The button group, leave tracking and the rest timer of the tip.
    CSkinWindow<QDialog>::OnMouseMove(x, y);
    // m_hover still holds the previous slot here and must not change before the tip test and the
    // repaint of the old area below.
    const int slot = ItemSlotAt(x, y);
    // A tip is about the cell it was shown for: it goes as the pointer leaves that cell.
    if (slot != m_hover) HideTip();
    if (slot < 0) {
        if (m_hover != -1) {
            update(HighlightArea(m_hover).ToQRect());
            m_hover = -1;
        }
        return;
    }
    if (slot != m_hover) {
        // m_hover may be -1 here; HighlightArea then gives an empty rectangle, so entering the
        // first cell needs no case of its own.
        update(HighlightArea(m_hover).ToQRect());
        update(HighlightArea(slot).ToQRect());
        m_hover = slot;
    }
}

void CBagDlg::OnMouseLeave() {
    CSkinWindow<QDialog>::OnMouseLeave();
    HideTip();
}

void CBagDlg::OnLButtonUp(int x, int y) {
    if (m_btnGroup) m_btnGroup->OnLButtonUp(x, y);
    const int slot = ItemSlotAt(x, y);
    // A release on an empty cell or outside the grid keeps the old selection. The selection is a
    // slot number too, so it stays in place when items move up after one is used up.
    if (slot >= 0 && slot != m_selected) {
        update(HighlightArea(m_selected).ToQRect());
        update(HighlightArea(slot).ToQRect());
        m_selected = slot;
    }
}

void CBagDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    const int slot = ItemSlotAt(p.x(), p.y());
    if (slot < 0) return;
    // Only asks for the use: the count stays as it is until the owner reports the change through
    // SubProp or SetProp.
    Platform::PostMsg(m_owner, WM_LOBBY_USEPROP, static_cast<WPARAM>(m_items.ItemAt(slot)), 0);
}

void CBagDlg::OnMouseHover(int x, int y) {
    const int slot = ItemSlotAt(x, y);
    if (slot >= 0) ShowSlotTip(slot);
}

void CBagDlg::ShowSlotTip(int slot) {
    const int id = m_items.ItemAt(slot);
    // The screen's area in this window's coordinates: the tip stays on it.
    QRect area(-100000, -100000, 200000, 200000);
    // Moves the screen area into window coordinates. For a window at (300, 200) on a 1920 by 1040
    // area at (0, 0), it becomes left -300, top -200, right 1620, bottom 840. Without a screen the
    // huge default stays and rules out no ordinary place.
    if (const QScreen* shown = screen()) {
        area = shown->availableGeometry().translated(-mapToGlobal(QPoint(0, 0)));
    }
    // Right and bottom are computed as left + width and top + height because QRect::right() and
    // bottom() are one less, while Rect excludes its right and bottom edges.
    const Rect place = m_grid.TipPlace(
        slot, ShopRules::TipSize(TipItems(id)),
        Rect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
    ShowPropTip(id, place.left, place.top);
}

std::vector<TipTextItem> CBagDlg::TipItems(int id) const {
    // Both the size used for placing the tip and its final content come from this method, so the
    // place found by ShowSlotTip fits what ShowPropTip shows.
    const PropInfo prop = m_shop != nullptr ? m_shop->GetPropInfo(id) : PropInfo{};
    return BagTipItems(prop, m_items.Validity(id), m_tipColours);
}

void CBagDlg::ShowPropTip(int id, int x, int y) {
    if (m_tip == nullptr) return;
    const std::vector<TipTextItem> items = TipItems(id);
    m_tip->ClearItems();
    m_tip->SetLinkKind(1);
    m_tip->AddTextItems(items);
    m_tip->AddImageItems({});
    m_tip->resize(ShopRules::TipSize(items));
    // The tip is moved in screen coordinates, while x and y are relative to this window.
    m_tip->move(mapToGlobal(QPoint(x, y)));
    m_tip->show();
    // show() does nothing for a tip that is already visible, as when ItemsChanged refreshes it, so
    // the repaint is requested separately.
    m_tip->update();
}

void CBagDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_background) {
        painter.drawImage(QPoint(0, 0), *m_background);
    } else {
        painter.fillRect(rect(), palette().window());
    }
    const IShopOwner* lobby = m_shop;
    const std::vector<int>& order = m_items.Order();
    // Bounds the loop by both lists: surplus items have no cell and surplus cells have no item,
    // and either would be indexed past its end.
    const int shown = std::min(static_cast<int>(order.size()), m_grid.CellCount());
    for (int i = 0; i < shown; ++i) {
        const int id = order[static_cast<size_t>(i)];
        const Rect& cell = m_grid.Cells()[static_cast<size_t>(i)];
        if ((i == m_hover || i == m_selected) && m_highlight) {
            // Hover wins when a slot is both hovered and selected: 150 / 255 gives an opacity of
            // about 0.59, against 1.0 for selection alone. The opacity is reset after drawing so
            // that the picture and count are not faded.
            painter.setOpacity(i == m_hover ? kHoverAlpha / 255.0 : 1.0);
            painter.drawImage(HighlightArea(i).ToQRect().topLeft(), *m_highlight);
            painter.setOpacity(1.0);
        }
        const int count = m_items.GetPropCount(id);
        // A missing picture is logged on each repaint that reaches the item; its count can still
        // be drawn.
        if (const QImage* picture = GetPropImage(id)) {
            painter.drawImage(QPoint(cell.left + (cell.Width() - picture->width()) / 2,
                                     cell.top + (cell.Height() - picture->height()) / 2),
                              *picture);
        } else {
            LogFormat(LOG_ERROR, "CBagDlg::OnPaint image = NULL, id = %d, num = %d", id, count);
        }
        // Without a catalogue the type is taken as 0, so the count is drawn for every shown item.
        const int type = lobby != nullptr ? lobby->GetPropInfo(id).type : 0;
        if (type == 0 || type == 2) {
            DrawTextPlain(painter, GetFont("宋体,12,0"),
                          Rect{cell.right - 40, cell.bottom - 12, cell.right, cell.bottom},
                          TextFlagsFromDt(DT_RIGHT), QString::number(count), m_numColour);
        }
    }
    // Drawn last so that the buttons lie above the background and the cells.
    if (m_btnGroup) m_btnGroup->Draw(painter);
}
