/*
 * Draws a page with a player's data, head picture and badge, and lets the player change it. The
 * setters write into m_items and m_head, which are both what paintEvent draws and what DoModify
 * submits, so the page holds unsent changes itself. A head picked in the chooser arrives through
 * OnMessage and changes only m_head. The OK button compares the shown values with those the
 * account owner stores and requests a change if the check allows it; the reset button copies the
 * stored values back.
 */
#include "account/PlayerBaseDataWnd.h"

#include <QHideEvent>
#include <QPainter>

#include "account/AccountOwner.h"
#include "account/BankPage.h"
#include "account/ChooseHeadDlg.h"
#include "account/PlayerDataChecks.h"
#include "skin/BtnGoup.h"
#include "skin/HeadWnd.h"
#include "skin/PageDrawing.h"
#include "skin/SkinAssets.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/ResourceCache.h"
#include "util/SkinIni.h"

namespace {

constexpr char kBackground[] = "basedata.png";
constexpr char kBadge[] = "..\\common\\vipa.png";
constexpr char kItemFont[] = "宋体,15,0";
// The badge picture is a sheet of 3 columns by 2 rows; one cell is shown at a time.
constexpr int kBadgeColumns = 3;
constexpr int kBadgeRows = 2;

constexpr ButtonPlace kButtons[] = {
    {CPlayerBaseDataWnd::kModifyBtn, "btn_modify.png", 65, 155},
    {CPlayerBaseDataWnd::kOkBtn, "btn_ok.png", 159, 245},
    {CPlayerBaseDataWnd::kResetBtn, "btn_reset.png", 346, 245},
};

// Indexed by Item, like m_items, so the order here must follow that enumeration.
constexpr Rect kItemRects[CPlayerBaseDataWnd::kItemCount] = {
    {255, 14, 405, 29},   {255, 47, 405, 62},   {255, 80, 405, 95},   {255, 114, 405, 129},
    {255, 147, 385, 162}, {255, 178, 345, 193}, {400, 178, 490, 193},
};

}  // namespace

CPlayerBaseDataWnd::CPlayerBaseDataWnd(QWidget* parent)
    : CSkinWindow<QWidget>(PageVariant(), parent) {}

CPlayerBaseDataWnd::~CPlayerBaseDataWnd() = default;

// ---- building and the skin

void CPlayerBaseDataWnd::ReadColours(COLORREF& background, COLORREF& border) {
    // m_skinFolder must already be the new folder. The chooser's colours are handed back to the
    // caller because the page itself does not use them.
    const std::string config = m_skinFolder + "config.ini";
    m_textColour = IniReadColor("playerbasedata", "textcolor", config);
    background = IniReadColor("choosehead", "bkgcolor", config);
    border = IniReadColor("choosehead", "bordercolor", config);
}

void CPlayerBaseDataWnd::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    LoadBackground(skinFolder + kBackground);
    COLORREF chooserBackground = 0;
    COLORREF chooserBorder = 0;
    ReadColours(chooserBackground, chooserBorder);
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*m_btnGroup, skinFolder, kButtons);
    for (size_t i = 0; i < m_items.size(); ++i) {
        TipTextItem& item = m_items[i];
        item = TipTextItem{};
        item.font = GetFont(kItemFont);
        item.colour = m_textColour;
        item.format = 0;
        item.rect = kItemRects[i];
    }
    m_vipImage = SkinLoadImage(skinFolder + kBadge);
    if (m_vipImage) {
        // The size of one cell, not of the sheet: a sheet of 60 x 40 gives a badge of 20 x 20.
        // Without a picture the rectangle is not set here.
        m_badgeRect = {kBadgePlace.x(), kBadgePlace.y(),
                       kBadgePlace.x() + m_vipImage->width() / kBadgeColumns,
                       kBadgePlace.y() + m_vipImage->height() / kBadgeRows};
    }
    m_chooser = new CChooseHeadDlg(this);
    // Set before the chooser builds its grid, so that head clicks can be sent on to this page's
    // OnMessage.
    m_chooser->SetOwner(this);
    m_chooser->hide();
    m_chooser->BuildControls(skinFolder + "..\\common\\", chooserBackground, chooserBorder);
    // A head set before the chooser existed was only kept in m_head; this marks it in the new
    // grid.
    if (m_chooser->HeadWnd() != nullptr) m_chooser->HeadWnd()->SelectHead(m_head);
}

void CPlayerBaseDataWnd::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    // Replaces only a picture that was loaded before; otherwise the page goes on with its plain
    // fill.
    if (m_background) m_background.Load(skinFolder + kBackground);
    COLORREF chooserBackground = 0;
    COLORREF chooserBorder = 0;
    ReadColours(chooserBackground, chooserBorder);
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, kButtons);
    for (TipTextItem& item : m_items) item.colour = m_textColour;
    if (m_chooser != nullptr) {
        m_chooser->ReloadSkin(skinFolder + "..\\common\\", chooserBackground, chooserBorder);
    }
    // The badge's place stays as it was built.
    m_vipImage = SkinLoadImage(skinFolder + kBadge);
    update();
}

// ---- the setters

void CPlayerBaseDataWnd::SetItem(Item which, std::string text) {
    TipTextItem& item = m_items[which];
    item.text = std::move(text);
    // Repaints only this item's rectangle, which is why the text must be drawn inside it.
    update(item.rect.ToQRect());
}

void CPlayerBaseDataWnd::SetAccountText(const std::string& text) { SetItem(kAccountItem, text); }
void CPlayerBaseDataWnd::SetNicknameText(const std::string& text) { SetItem(kNicknameItem, text); }
void CPlayerBaseDataWnd::SetUserIdText(int64_t userId) {
    SetItem(kUserIdItem, UserNumberText(userId));
}
void CPlayerBaseDataWnd::SetGender(char gender) { SetItem(kGenderItem, GenderText(gender)); }
void CPlayerBaseDataWnd::SetFirstValueText(int32_t value) {
    SetItem(kFirstValueItem, std::to_string(value));
}
void CPlayerBaseDataWnd::SetGoldText(int32_t value) { SetItem(kGoldItem, std::to_string(value)); }
void CPlayerBaseDataWnd::SetIngotText(int32_t value) { SetItem(kIngotItem, std::to_string(value)); }

void CPlayerBaseDataWnd::UpdateVipInfo() {
    const IAccountOwner* lobby = m_account;
    // Without an account owner the last level and flag stay in use.
    if (lobby == nullptr) return;
    m_vipLevel = lobby->VipLevel();
    m_vipFlag = lobby->VipExpired() ? 1 : 0;
    update(m_badgeRect.ToQRect());
}

void CPlayerBaseDataWnd::SetHeadIndex(int32_t head) {
    m_head = head;
    // Before BuildControls there is no grid to mark; m_head is kept and marked when the chooser is
    // built.
    if (m_chooser != nullptr && m_chooser->HeadWnd() != nullptr) {
        m_chooser->HeadWnd()->SelectHead(head);
    }
    update(kHeadRect.ToQRect());
}

// ---- submit and revert

void CPlayerBaseDataWnd::RevertEdits() {
    // Goes through the setters, so the texts, the chooser's mark and the painted head change
    // together. Nothing is sent to the account owner, and without one the page stays as it is.
    const IAccountOwner* lobby = m_account;
    if (lobby == nullptr) return;
    const PlayerBaseInfo& stored = lobby->Self().base;
    SetNicknameText(stored.nickname.Str());
    SetHeadIndex(ShownHeadOf(stored.headIndex));
    SetGender(static_cast<char>(stored.gender));
}

void CPlayerBaseDataWnd::DoModify() {
    IAccountOwner* lobby = m_account;
    if (lobby == nullptr) return;
    const PlayerBaseInfo& base = lobby->Self().base;
    const StoredBaseData stored{static_cast<char>(base.gender), base.nickname.Str(),
                                base.headIndex};
    // Taken from what the page shows, so gender is compared as the text that SetGender put there
    // and not as its code.
    const ShownBaseData shown{m_items[kGenderItem].text, m_items[kNicknameItem].text, m_head};
    const ModifyInfoOutcome outcome = CheckModifyInfo(
        shown, stored, [lobby](std::string& text) { return lobby->FilterWords(text); });
    // Notice and request are separate options, each acted on only if present, so the check can
    // refuse with a message alone. The page's own values are not changed here.
    if (outcome.notice) {
        lobby->ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok, *outcome.notice);
    }
    if (outcome.request) {
        lobby->RequestModifyInfo(outcome.request->head, outcome.request->gender,
                                 outcome.request->nickname);
    }
}

// ---- the chooser

void CPlayerBaseDataWnd::ToggleChooser() {
    if (m_chooser == nullptr) return;
    if (m_chooser->isVisible()) {
        m_chooser->hide();
        return;
    }
    // Beside the head picture, level with the page's top, at its present size.
    m_chooser->move(mapToGlobal(QPoint(kHeadRect.right + 5, 0)));
    m_chooser->show();
}

void CPlayerBaseDataWnd::OnBtnClick(int id) {
    switch (id) {
        case kModifyBtn:
            ToggleChooser();
            break;
        case kOkBtn:
            DoModify();
            break;
        case kResetBtn:
            RevertEdits();
            break;
        default:
            break;
    }
}

LRESULT CPlayerBaseDataWnd::OnMessage(UINT id, WPARAM wParam, LPARAM /*lParam*/) {
    // Other messages, and a selection without an item, leave the head unchanged.
    if (id != WM_HEADSELECT || wParam == 0) return 0;
    // Nothing is sent yet: the OK button submits the choice.
    m_head = reinterpret_cast<const HeadItem*>(wParam)->index;
    update(kHeadRect.ToQRect());
    return 0;
}

void CPlayerBaseDataWnd::hideEvent(QHideEvent* event) {
    CSkinWindow<QWidget>::hideEvent(event);
    // Qt does not hide a child that is itself a window along with its parent, so the chooser would
    // stay on the screen after the page has gone.
    if (m_chooser != nullptr) m_chooser->hide();
}

// ---- painting

void CPlayerBaseDataWnd::DrawBadge(QPainter& painter) const {
    if (!m_vipImage) return;
    const std::optional<BadgeCell> cell = VipBadgeCell(m_vipLevel, m_vipFlag);
    // No cell for this level and flag means that no badge is drawn.
    if (!cell) return;
    // Measured from the present sheet, while the target keeps its built size, so a new skin's cell
    // is scaled to fit. With cells of 20 x 20, column 2 and row 1 are copied from (40,20).
    const int w = m_vipImage->width() / kBadgeColumns;
    const int h = m_vipImage->height() / kBadgeRows;
    painter.drawImage(m_badgeRect.ToQRect(), *m_vipImage,
                      QRect(cell->column * w, cell->row * h, w, h));
}

void CPlayerBaseDataWnd::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_background) {
        painter.drawImage(QPoint(0, 0), *m_background);
    } else {
        painter.fillRect(rect(), palette().window());
    }
    // A head index without a picture leaves the background showing.
    if (const QImage* head = GetHeadImage(m_head)) painter.drawImage(kHeadRect.ToQRect(), *head);
    DrawBadge(painter);
    for (const TipTextItem& item : m_items) {
        if (item.text.empty()) continue;
        DrawTextPlain(painter, item.font, item.rect, TextFlagsFromDt(item.format),
                      QString::fromStdString(item.text), item.colour);
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
}
