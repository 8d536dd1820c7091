/*
 * Shows the shop catalogue as pages of cells and turns mouse input into paging, category changes,
 * tips and purchases. SetGoods splits the catalogue into m_lists, SelectCategory copies one list
 * into m_current, and SetPage picks the part of it that painting and the mouse handlers work on.
 * BuildControls must come before SetGoods, since the cells are laid out from the frame sizes in
 * m_frames. ShopRules does the layout, hit tests and state changes and returns dirty rectangles,
 * which this window repaints. A buy click passes the goods on to the purchase dialog.
 */
#include "service/ShopDlg.h"

#include <QPainter>

#include "service/BuyDlg.h"
#include "service/ShopOwner.h"
#include "skin/BtnGoup.h"
#include "skin/TipDlg.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/ResourceCache.h"
#include "util/SkinIni.h"

namespace {

// Used by BuildControls to create the buttons and by ReloadSkin to replace their images, so both
// follow the same ids and file names.
constexpr ButtonPlace kButtons[] = {
    {CShopDlg::kCloseBtn, "..\\common\\btn_cls.png", 683, 6},
    {CShopDlg::kPrevBtn, "btn_left.png", 318, 488},
    {CShopDlg::kNextBtn, "btn_right.png", 375, 488},
    {1003, "btn_all.png", 7, 37},
    {1004, "btn_chat.png", 102, 37},
    {1005, "btn_show.png", 187, 37},
    {1006, "btn_flag.png", 272, 37},
    {1007, "btn_fun.png", 357, 37},
    {1008, "btn_exchange.png", 442, 37},
    {1009, "btn_ity.png", 527, 37},
    {CShopDlg::kBagBtn, "btn_bag.png", 624, 35},
};
// The bag button's id in the main window, which receives it through IShopOwner::OnBtnClick. It
// differs from kBagBtn, this dialog's own id for the button.
constexpr int kLobbyBagBtn = 1016;

SkinVariant ShopVariant() {
    SkinVariant variant;
    variant.cancel = SkinVariant::CancelKey::Ignore;  // Esc is button 1000 (RouteCloseRequest)
    return variant;
}

// Frames stand side by side, so a strip 400 wide with 4 frames gives a width of 100. An image that
// did not load gives an invalid QSize with width -1, which DrawFrame skips.
QSize FrameOf(const CDeferredImage& image, int frames) {
    return image ? QSize(image.width() / frames, image.height()) : QSize();
}

// Frame `state` of a strip of equal frames into the rectangle.
void DrawFrame(QPainter& painter, const QImage* strip, int frameWidth, int state, const Rect& r) {
    if (strip == nullptr || frameWidth <= 0 || r.IsEmpty()) return;
    // With a frame width of 60, state 2 takes the source columns from 120 to 179. The frame is
    // scaled if the target rectangle has another size.
    painter.drawImage(r.ToQRect(), *strip,
                      QRect(state * frameWidth, 0, frameWidth, strip->height()));
}

}  // namespace

CShopDlg::CShopDlg(QWidget* parent) : CSkinWindow<QDialog>(ShopVariant(), parent) {
    SetHoverInterval(kTipHoverMs);
}

CShopDlg::~CShopDlg() = default;

// Works before or after BuildControls: an existing purchase dialog is told at once, a later one
// gets m_shop when it is created.
void CShopDlg::SetShopOwner(IShopOwner* owner) {
    m_shop = owner;
    if (m_buyDlg != nullptr) m_buyDlg->SetShopOwner(owner);
}

void CShopDlg::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    // Needs m_skinFolder, and must come before the page text and the tip are set up, because both
    // are given colours from m_colours.
    ReadColours();
    if (LoadBackground(skinFolder + "bkg.png")) {
        resize(m_background.width() + 1, m_background.height() + 1);
        move(0, 0);
    }
    // Placed over the main window each time it is shown.
    LoadCellImages();
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*m_btnGroup, skinFolder, kButtons);
    m_pageText = TipTextItem{};
    // Stands until SetGoods leads to SetPage, which writes the real page text.
    m_pageText.text = "1/1";
    m_pageText.font = GetFont("宋体,13,0");
    m_pageText.colour = m_colours.indexText;
    m_pageText.format = DT_CENTER;
    m_pageText.rect = Rect{334, 491, 374, 503};
    m_tip = new CTipDlg(nullptr, this);
    m_tip->SetColours(m_colours.tipBkg, m_colours.tipShadow);
    m_tip->SetFonts(GetFont("宋体,12,0"), GetFont("宋体,12,0,1"));
    m_buyDlg = new CBuyDlg(this);
    m_buyDlg->SetOwner(this);
    m_buyDlg->SetShopOwner(m_shop);
    m_buyDlg->BuildControls(skinFolder);
}

// Fills m_colours from the ini file of the current m_skinFolder. The page text and the tip hold
// colours of their own, so after a reload the caller has to pass the new ones on.
void CShopDlg::ReadColours() {
    const std::string ini = m_skinFolder + "config.ini";
    m_colours.indexText = IniReadColor("config", "indextextcolor", ini);
    m_colours.goodsName = IniReadColor("config", "goodsnamecolor", ini);
    m_colours.name = IniReadColor("config", "namecolor", ini);
    m_colours.gold = IniReadColor("config", "goldcolor", ini);
    m_colours.ingot = IniReadColor("config", "ingotcolor", ini);
    m_colours.tipBkg = IniReadColor("tip", "bkgcolor", ini);
    m_colours.tipShadow = IniReadColor("tip", "shadowcolor", ini);
    m_colours.tip.propName = IniReadColor("tip", "propnamecolor", ini);
    m_colours.tip.cover = IniReadColor("tip", "covercolor", ini);
    m_colours.tip.use = IniReadColor("tip", "usecolor", ini);
    m_colours.tip.dsp = IniReadColor("tip", "dspcolor", ini);
}

void CShopDlg::LoadCellImages() {
    m_cellImage.Load(m_skinFolder + "goodsbkg.png");
    m_buyImage.Load(m_skinFolder + "btn_buy.png");
    m_sendImage.Load(m_skinFolder + "btn_send.png");
    // The cell strip has two frames, the button strips four each. The sizes are taken here once;
    // ReloadSkin keeps them because the cells in m_lists and m_current were laid out from them.
    // Strips of another skin therefore need the same frame widths.
    m_frames = {FrameOf(m_cellImage, 2), FrameOf(m_buyImage, 4), FrameOf(m_sendImage, 4)};
}

void CShopDlg::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    ReadColours();
    // Only what loaded before is replaced; frame sizes, window size and layout stay.
    if (m_background) m_background.Load(skinFolder + "bkg.png");
    if (m_cellImage) m_cellImage.Load(skinFolder + "goodsbkg.png");
    if (m_buyImage) m_buyImage.Load(skinFolder + "btn_buy.png");
    if (m_sendImage) m_sendImage.Load(skinFolder + "btn_send.png");
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, kButtons);
    // m_pageText carries its own copy of the colour, so reading the new colours alone would not
    // change it.
    m_pageText.colour = m_colours.indexText;
    if (m_tip != nullptr) {
        m_tip->SetColours(m_colours.tipBkg, m_colours.tipShadow);
        m_tip->update();
    }
    if (m_buyDlg != nullptr) m_buyDlg->ReloadSkin(skinFolder);
    update();
}

std::vector<ShopGoodsCell> CShopDlg::LayoutGoods(const std::vector<GoodsInfo>& goods) const {
    return ShopRules::LayoutGoods(goods, m_frames);
}

// Replaces the category lists and goes back to the first page of all goods, whichever category was
// open. SelectCategory is called directly, because OnBtnClick would ignore the category already
// chosen and leave m_current with the old goods.
void CShopDlg::SetGoods(const std::vector<GoodsInfo>& goods) {
    const auto lists = ShopRules::SplitCategories(goods);
    for (size_t k = 0; k < lists.size(); ++k) m_lists[k] = LayoutGoods(lists[k]);
    SelectCategory(kAllBtn);
}

const std::vector<ShopGoodsCell>& CShopDlg::CategoryList(int button) const {
    // Static because the function returns a reference: an id outside the categories gets this
    // lasting empty list.
    static const std::vector<ShopGoodsCell> none;
    const int k = button - ShopRules::kFirstCategory;
    return k >= 0 && k < ShopRules::kCategoryCount ? m_lists[static_cast<size_t>(k)] : none;
}

void CShopDlg::OnBtnClick(int id) {
    const int count = static_cast<int>(m_current.size());
    switch (id) {
        case kCloseBtn:
            hide();
            return;
        case kPrevBtn:
            // The limits are tested here because SetPage takes any number. Pages count from 0, so
            // when PageCount is 3 the next button stops at page 2.
            if (m_page > 0) SetPage(m_page - 1);
            return;
        case kNextBtn:
            if (m_page < ShopRules::PageCount(count) - 1) SetPage(m_page + 1);
            return;
        case kBagBtn:
            if (m_shop != nullptr) m_shop->OnBtnClick(kLobbyBagBtn);
            return;
        default:
            break;
    }
    // Pressing the open category again changes nothing, so the current page is kept.
    if (id == m_category) return;
    if (id >= ShopRules::kFirstCategory &&
        id < ShopRules::kFirstCategory + ShopRules::kCategoryCount) {
        SelectCategory(id);
    }
}

void CShopDlg::SelectCategory(int id) {
    // A copy: the mouse handlers work on m_current, while m_lists stays as SetGoods laid it out.
    // Coming back to a category therefore starts with fresh cell states.
    m_current = CategoryList(id);
    if (m_btnGroup) {
        // The old button is released before the new one is disabled. When both are the same, as on
        // a second SetGoods, this order leaves it disabled. Category 0 means that none was chosen
        // yet.
        if (m_category != 0) m_btnGroup->SetButtonState(m_category, BTN_NORMAL);
        m_btnGroup->SetButtonState(id, BTN_DISABLED);
    }
    m_category = id;
    SetPage(0);
}

// Does not check the range; callers pass 0 or a page they have tested. The whole window is
// repainted, since all cells change with the page.
void CShopDlg::SetPage(int page) {
    m_page = page;
    m_pageText.text = ShopRules::PageText(page, static_cast<int>(m_current.size()));
    update();
}

void CShopDlg::Invalidate(const std::vector<Rect>& dirty) {
    for (const Rect& r : MergeDirtyRects(dirty, 0)) update(r.ToQRect());
}

void CShopDlg::HideTip() {
    if (m_tip != nullptr && m_tip->isVisible()) m_tip->hide();
}

void CShopDlg::OnMouseMove(int x, int y) {
    const int n = static_cast<int>(m_current.size());
    // The page is the half-open range from first to last of m_current, so cells on other pages do
    // not react to the mouse.
    const int first = ShopRules::PageFirst(m_page);
    const int last = ShopRules::PageLast(m_page, n);
    std::vector<Rect> dirty;
    ShopRules::CellsMouseMove(m_current, first, last, x, y, dirty);
    Invalidate(dirty);
    // The tip stays while the pointer is on a picture and goes as soon as it is on none.
    if (ShopRules::PictureAt(m_current, first, last, x, y) < 0) HideTip();
    // The button group, leave tracking and the rest timer of the tip.
    CSkinWindow<QDialog>::OnMouseMove(x, y);
}

void CShopDlg::OnLButtonDown(int x, int y) {
    const int n = static_cast<int>(m_current.size());
    std::vector<Rect> dirty;
    ShopRules::CellsLButtonDown(m_current, ShopRules::PageFirst(m_page),
                                ShopRules::PageLast(m_page, n), x, y, dirty);
    Invalidate(dirty);
    const bool onButton = m_btnGroup && m_btnGroup->OnLButtonDown(x, y);
    // A press starts a drag only if no button took it: y = 40 still drags, y = 41 does not.
    if (!onButton && y <= kDragBand) StartDrag();
}

void CShopDlg::OnLButtonUp(int x, int y) {
    const int n = static_cast<int>(m_current.size());
    std::vector<Rect> dirty;
    // An index into the whole of m_current, not into the page. It is used only when an action
    // fired; the initial -1 would be no valid index.
    int which = -1;
    const ShopRules::CellAction fired =
        ShopRules::CellsLButtonUp(m_current, ShopRules::PageFirst(m_page),
                                  ShopRules::PageLast(m_page, n), x, y, dirty, &which);
    Invalidate(dirty);
    if (fired == ShopRules::CellAction::Buy) OnBuyClicked(m_current[static_cast<size_t>(which)]);
    if (fired == ShopRules::CellAction::Send) OnSendClicked(m_current[static_cast<size_t>(which)]);
    if (m_btnGroup) m_btnGroup->OnLButtonUp(x, y);
}

void CShopDlg::OnMouseHover(int x, int y) {
    const int n = static_cast<int>(m_current.size());
    // Looked up again from the resting position, since nothing remembers the cell from the last
    // move. A negative index means no picture lies there.
    const int i = ShopRules::PictureAt(m_current, ShopRules::PageFirst(m_page),
                                       ShopRules::PageLast(m_page, n), x, y);
    if (i < 0) return;
    const ShopGoodsCell& c = m_current[static_cast<size_t>(i)];
    // The tip opens beside the picture: one with its right edge at 80 and its top at 60 gives the
    // point (90, 45).
    ShowGoodsTip(c.goods.propid, c.goods, c.picture.right + 10, c.picture.top - 15);
}

void CShopDlg::DropPictures() {
    // m_frames is left alone, so the layout stays valid while the images are gone.
    CSkinWindow<QDialog>::DropPictures();
    m_cellImage.Drop();
    m_buyImage.Drop();
    m_sendImage.Drop();
}

void CShopDlg::ShowGoodsTip(int itemId, const GoodsInfo& goods, int x, int y) {
    if (m_tip == nullptr) return;
    const IShopOwner* lobby = m_shop;
    // Without a shop owner the tip is built from an empty item record and the goods alone.
    const PropInfo prop = lobby != nullptr ? lobby->GetPropInfo(itemId) : PropInfo{};
    const std::vector<TipTextItem> items = ShopRules::GoodsTipItems(prop, goods, m_colours.tip);
    // One tip window serves all goods, so the lines of the previous one are cleared before new
    // ones are added.
    m_tip->ClearItems();
    m_tip->SetLinkKind(1);
    m_tip->AddTextItems(items);
    m_tip->AddImageItems({});
    // Sized from the same items it was just given, and before it is shown.
    m_tip->resize(ShopRules::TipSize(items));
    // x and y belong to this window, while the tip is placed in screen coordinates.
    m_tip->move(mapToGlobal(QPoint(x, y)));
    m_tip->show();
    m_tip->update();
}

void CShopDlg::OnBuyClicked(const ShopGoodsCell& c) {
    if (m_buyDlg != nullptr) m_buyDlg->ShowGoods(c.goods);
}

// Takes the same path as the close button: the shop is hidden, not destroyed, and keeps its
// category and page.
bool CShopDlg::RouteCloseRequest() {
    OnBtnClick(kCloseBtn);
    return true;
}

// Paints from back to front: background or plain fill, page text, the cells of the current page,
// then the buttons, which end up on top.
void CShopDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_background) {
        painter.drawImage(QPoint(0, 0), *m_background);
    } else {
        painter.fillRect(rect(), palette().window());
    }
    DrawTextPlain(painter, m_pageText.font, m_pageText.rect, TextFlagsFromDt(m_pageText.format),
                  QString::fromStdString(m_pageText.text), m_pageText.colour);
    const int n = static_cast<int>(m_current.size());
    for (int i = ShopRules::PageFirst(m_page); i < ShopRules::PageLast(m_page, n); ++i) {
        DrawCell(painter, m_current[static_cast<size_t>(i)]);
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
}

// Text places are offsets from the cell's top left corner: for a cell at (10, 70) the name box
// runs from 105 to 225 across and from 81 to 96 down. Strips that are missing are skipped by
// DrawFrame, so the texts still appear.
void CShopDlg::DrawCell(QPainter& painter, const ShopGoodsCell& c) const {
    const int left = c.cell.left;
    const int top = c.cell.top;
    DrawFrame(painter, m_cellImage.get(), m_frames.cell.width(), c.cellState, c.cell);
    DrawFrame(painter, m_buyImage.get(), m_frames.buy.width(), c.buyState, c.buyButton);
    DrawFrame(painter, m_sendImage.get(), m_frames.send.width(), c.sendState, c.sendButton);
    // An item without a picture leaves its place showing the cell background.
    if (const QImage* picture = GetPropImage(c.goods.propid)) {
        painter.drawImage(c.picture.ToQRect(), *picture);
    }
    DrawTextPlain(painter, GetFont("宋体,15,1"), Rect{left + 95, top + 11, left + 215, top + 26},
                  TextFlagsFromDt(DT_CENTER), QString::fromStdString(c.goods.name),
                  m_colours.goodsName);
    const QFont* labelFont = GetFont("宋体,14,0");
    DrawTextPlain(painter, labelFont, Rect{left + 100, top + 37, left + 145, top + 52}, 0,
                  QStringLiteral("价  格："), m_colours.name);
    DrawTextPlain(painter, labelFont, Rect{left + 100, top + 60, left + 145, top + 75}, 0,
                  QStringLiteral("折扣价："), m_colours.name);
    // Price type 2 takes the ingot colour and any other type the gold colour; price and discounted
    // price share it, as they share the type.
    const COLORREF amountColour = c.goods.pricetype == 2 ? m_colours.ingot : m_colours.gold;
    const QFont* amountFont = GetFont("宋体,13,0");
    DrawTextPlain(
        painter, amountFont, Rect{left + 152, top + 38, left + 242, top + 53}, 0,
        QString::fromStdString(ShopRules::ShopAmountText(c.goods.pricetype, c.goods.price)),
        amountColour);
    // The discounted price sits 23 pixels below the full price, the same step as between their
    // labels.
    DrawTextPlain(
        painter, amountFont, Rect{left + 152, top + 61, left + 242, top + 76}, 0,
        QString::fromStdString(ShopRules::ShopAmountText(c.goods.pricetype, c.goods.discount)),
        amountColour);
}
