/*
 * Runs the bank window: one of five child pages is selected at a time, and the matching button is
 * disabled to mark it. Button clicks and the main window's page choices both enter through
 * OnBtnClick, which either performs an action or ends in SelectPage. Requests travel the other
 * way, from a page's check through Send to the callbacks set by the creator. The page array, the
 * Page enum and kPageButtons share one order, which the lookups and casts depend on. BuildControls
 * has to run before values or pages mean anything on screen.
 */
#include "account/BankWnd.h"

#include <QPainter>
#include <QShowEvent>

#include "account/BankOwner.h"
#include "account/BankPage.h"
#include "account/ChgBankPsdWnd.h"
#include "account/SetBankPsdWnd.h"
#include "account/StorageWnd.h"
#include "account/TakeOutWnd.h"
#include "account/TransferWnd.h"
#include "base/LogThread.h"
#include "skin/BtnGoup.h"
#include "skin/PageDrawing.h"
#include "skin/SkinAssets.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/Path.h"
#include "util/SkinIni.h"

namespace {

// In the order they are added.
constexpr ButtonPlace kButtons[] = {
    {CBankWnd::kBackBtn, "..\\common\\btn_back.png", 470, 12, true},
    {CBankWnd::kStorageBtn, "btn_storage.png", 127, 101, true},
    {CBankWnd::kTakeOutBtn, "btn_takeout.png", 233, 101, true},
    {CBankWnd::kTransferBtn, "btn_transfer.png", 339, 101, true},
    {CBankWnd::kChangePsdBtn, "btn_bankpsd.png", 445, 101, true},
    {CBankWnd::kSetPsdBtn, "btn_setbankpsd.png", 445, 101, false},
    {CBankWnd::kFindPsdBtn, "btn_findbankpsd.png", 23, 390, true},
    {CBankWnd::kRechargeBtn, "btn_recharge.png", 288, 390, true},
};

// The button that selects each page, in page order.
constexpr int kPageButtons[CBankWnd::kPageCount] = {CBankWnd::kStorageBtn, CBankWnd::kTakeOutBtn,
                                                    CBankWnd::kTransferBtn, CBankWnd::kChangePsdBtn,
                                                    CBankWnd::kSetPsdBtn};

// Indexed by Value: total and bank gold on the upper row, carried gold and the ingot value on the
// lower.
constexpr Rect kValueRects[CBankWnd::kValueCount] = {
    {120, 44, 240, 57}, {353, 44, 473, 57}, {120, 75, 240, 88}, {353, 75, 473, 88}};
constexpr char kValueFont[] = "宋体,13,0";

}  // namespace

CBankWnd::CBankWnd(QWidget* parent) : CSkinWindow<QWidget>(PageVariant(), parent) {}

CBankWnd::~CBankWnd() = default;

void CBankWnd::SetOwner(IBankOwner* owner) {
    m_owner = owner;
    // The entries are null until CreatePages, which hands the owner on itself, so an owner set
    // before building reaches the pages too. Set later, it reaches them here.
    for (CBankPage* page : m_pages) {
        if (page != nullptr) page->SetBankOwner(owner);
    }
}

// The cast in this and the next four getters holds because CreatePages puts exactly that type in
// the slot. Before building, the result is null.
CStorageWnd* CBankWnd::StorageWnd() const {
    return static_cast<CStorageWnd*>(m_pages[kStoragePage]);
}
CTakeOutWnd* CBankWnd::TakeOutWnd() const {
    return static_cast<CTakeOutWnd*>(m_pages[kTakeOutPage]);
}
CTransferWnd* CBankWnd::TransferWnd() const {
    return static_cast<CTransferWnd*>(m_pages[kTransferPage]);
}
CChgBankPsdWnd* CBankWnd::ChgBankPsdWnd() const {
    return static_cast<CChgBankPsdWnd*>(m_pages[kChangePage]);
}
CSetBankPsdWnd* CBankWnd::SetBankPsdWnd() const {
    return static_cast<CSetBankPsdWnd*>(m_pages[kSetPage]);
}

// ---- building and the skin

void CBankWnd::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (LoadBackground(skinFolder + "bkg.png")) move(0, 0);
    CreateButtons();
    CreatePages();
    // Has to come before the loop, which copies the colour into each value text.
    ReadTextColour();
    for (size_t i = 0; i < m_values.size(); ++i) {
        TipTextItem& item = m_values[i];
        item = TipTextItem{};
        item.font = GetFont(kValueFont);
        item.colour = m_textColour;
        item.format = 0;
        item.rect = kValueRects[i];
    }
}

void CBankWnd::CreateButtons() {
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*m_btnGroup, m_skinFolder, kButtons);
    m_btnGroup->SetButtonState(kTakeOutBtn, BTN_DISABLED);
}

void CBankWnd::CreatePages() {
    // The order must follow the Page enum. Swapping two entries would make the typed getters cast
    // to the wrong class and the buttons select the wrong page.
    m_pages = {new CStorageWnd(this), new CTakeOutWnd(this), new CTransferWnd(this),
               new CChgBankPsdWnd(this), new CSetBankPsdWnd(this)};
    for (CBankPage* page : m_pages) {
        page->SetOwner(this);
        page->SetBankOwner(m_owner);
        // Qt shows a child together with its parent unless it was hidden explicitly. Without this,
        // all the pages would appear at once and ShownPage would report the first.
        page->hide();
        page->BuildControls(m_skinFolder);
        // Only after BuildControls, which may move the page to 0,0.
        page->move(kPagePlace);
    }
    m_pages[kStoragePage]->show();
}

void CBankWnd::ReadTextColour() {
    m_textColour = IniReadColor("config", "textclr", m_skinFolder + "config.ini");
}

void CBankWnd::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    ReadTextColour();
    // Each text holds its own copy of the colour, so reading the new one is not enough.
    for (TipTextItem& item : m_values) item.colour = m_textColour;
    if (m_background) m_background.Load(skinFolder + "bkg.png");  // the size stays
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, kButtons);
    for (CBankPage* page : m_pages) {
        if (page != nullptr) page->ReloadSkin(skinFolder);
    }
    update();
}

// ---- the values

void CBankWnd::SetValue(Value which, long long value) {
    // The wide parameter lets the total pass the 32-bit range: 2000000000 carried and 1500000000
    // in the bank are printed as 3500000000.
    TipTextItem& item = m_values[which];
    item.text = std::to_string(value);
    update(item.rect.ToQRect());
}

void CBankWnd::SetTotalGold(int64_t gold) { SetValue(kTotalText, gold); }
void CBankWnd::SetBankGold(int gold) { SetValue(kBankText, gold); }
void CBankWnd::SetCarriedGold(int gold) { SetValue(kCarriedText, gold); }
void CBankWnd::SetIngotText(int value) { SetValue(kIngotText, value); }

// ---- pages

CBankWnd::Page CBankWnd::ShownPage() const {
    for (int i = 0; i < kPageCount; ++i) {
        // Tests the page's own flag. isVisible would be false for every page while the bank window
        // itself is hidden.
        if (m_pages[static_cast<size_t>(i)] != nullptr &&
            !m_pages[static_cast<size_t>(i)]->isHidden()) {
            return static_cast<Page>(i);
        }
    }
    return kPageCount;
}

// Leaves exactly the given page shown and its button disabled. For kTakeOutPage, index 1, button
// 10004 is disabled and the other four page buttons become normal.
void CBankWnd::SelectPage(Page page) {
    for (int i = 0; i < kPageCount; ++i) {
        CBankPage* wnd = m_pages[static_cast<size_t>(i)];
        if (wnd == nullptr) continue;
        const bool chosen = i == page;
        wnd->setVisible(chosen);
        if (m_btnGroup) {
            m_btnGroup->SetButtonState(kPageButtons[i], chosen ? BTN_DISABLED : BTN_NORMAL);
        }
    }
}

void CBankWnd::SetSafePasswordState(bool hasSafePassword) {
    // Does nothing before BuildControls, so the state has to be told after it.
    if (!m_btnGroup) return;
    m_btnGroup->ShowButton(kSetPsdBtn, !hasSafePassword);
    m_btnGroup->ShowButton(kChangePsdBtn, hasSafePassword);
    // With a password the set page leaves and the change page comes, otherwise the reverse. If
    // neither is the selected page, for instance while the deposit page is open, only the buttons
    // change.
    CBankPage* leaving = m_pages[hasSafePassword ? kSetPage : kChangePage];
    CBankPage* coming = m_pages[hasSafePassword ? kChangePage : kSetPage];
    // The page's own flag: the bank itself may be hidden when the player's data arrive.
    if (leaving != nullptr && coming != nullptr && !leaving->isHidden()) {
        leaving->hide();
        coming->show();
    }
}

void CBankWnd::showEvent(QShowEvent* event) {
    CSkinWindow<QWidget>::showEvent(event);
    if (event->spontaneous()) return;
    // The flag serves one showing only. Later showings start at the take-out page again unless
    // another page is chosen while the window is hidden.
    if (m_keepChosenPage) {
        m_keepChosenPage = false;
        return;
    }
    SelectPage(kTakeOutPage);
}

// ---- buttons

bool CBankWnd::IsInRoom() const { return m_calls.isInRoom && m_calls.isInRoom(); }

// Cases that return are complete in themselves; those that break go on to the page loop. The
// transfer button ends with a notice, so it never selects its page here.
void CBankWnd::OnBtnClick(int id) {
    switch (id) {
        case kTransferBtn:
            if (m_owner != nullptr) {
                m_owner->ShowMsgBox(MsgBoxCode::Notice, 1, MsgBoxButtons::Ok, "该功能暂未开放");
            }
            return;
        case kBackBtn:
            ShowRoomPage();
            return;
        case kFindPsdBtn:
            OpenFindPasswordLink();
            return;
        case kRechargeBtn:
            ShowRechargePage();
            return;
        case kStorageBtn:
            // Applies to the main window's calls as well: asking for the deposit page while in a
            // room leaves the page selection unchanged.
            if (IsInRoom()) {
                if (m_owner != nullptr) {
                    m_owner->ShowMsgBox(MsgBoxCode::Notice, 0, MsgBoxButtons::Ok,
                                        "该功能只能退出房间才能用");
                }
                return;
            }
            break;
        case kTakeOutBtn:
        case kChangePsdBtn:
        case kSetPsdBtn:
            break;
        default:
            return;
    }
    for (int i = 0; i < kPageCount; ++i) {
        if (kPageButtons[i] != id) continue;
        // Without the flag, showEvent would replace the choice with the take-out page. Example:
        // 10001 arrives while the bank is hidden, the deposit page is selected, and the next
        // showing clears the flag and keeps that page.
        if (isHidden()) m_keepChosenPage = true;
        SelectPage(static_cast<Page>(i));
    }
}

void CBankWnd::ShowRoomPage() {
    // The bank closes even when there is no owner or room page to show in its place.
    hide();
    QWidget* room = m_owner != nullptr ? m_owner->CentrePage(IBankOwner::kRoomPage) : nullptr;
    if (room != nullptr) room->show();
}

void CBankWnd::ShowRechargePage() {
    // Without a recharge page there is nothing to show, and this page stays.
    QWidget* recharge =
        m_owner != nullptr ? m_owner->CentrePage(IBankOwner::kRechargePage) : nullptr;
    if (recharge != nullptr) m_owner->ShowPage(recharge);
}

void CBankWnd::OpenFindPasswordLink() {
    // Read at each click, from the config.ini in the program's folder and not the one in the skin
    // folder.
    const std::string link = IniReadString("bank", "findbankpsdlink", GetExeDir() + "config.ini");
    // The link comes from the downloaded configuration: the main window opens web addresses
    // only, never a program or a file.
    if (!link.empty() && m_owner != nullptr) m_owner->OpenLink(link);
}

void CBankWnd::Send(const BankRequest& request) {
    // A check that refuses the input leaves the request empty. That is a normal result, so it
    // returns before the warning below.
    if (std::holds_alternative<std::monostate>(request)) return;
    bool sent = false;
    if (const auto* inOut = std::get_if<BankInOutRequest>(&request)) {
        // Assigns and tests in one step: sent records that a callback exists, not that the request
        // succeeded. Calling an empty std::function would throw std::bad_function_call.
        if ((sent = static_cast<bool>(m_calls.requestBankInOut))) {
            m_calls.requestBankInOut(inOut->kind, inOut->amount, inOut->digest);
        }
    } else if (const auto* transfer = std::get_if<BankTransferRequest>(&request)) {
        if ((sent = static_cast<bool>(m_calls.requestBankTransfer))) {
            m_calls.requestBankTransfer(transfer->userNumber, transfer->amount, transfer->digest);
        }
    } else if (const auto* modify = std::get_if<ModifyPasswordRequest>(&request)) {
        if ((sent = static_cast<bool>(m_calls.requestModifyPassword))) {
            m_calls.requestModifyPassword(modify->kind, modify->oldDigest, modify->newDigest);
        }
    }
    if (!sent) Log("CBankWnd::Send the main window has no request for this page yet", LOG_WARN);
}

// ---- painting

void CBankWnd::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_background) {
        // Drawn from back to front: the background, then the value texts, then the buttons, so
        // that nothing later is covered.
        painter.drawImage(QPoint(0, 0), *m_background);
    } else {
        painter.fillRect(rect(), palette().window());
    }
    for (const TipTextItem& item : m_values) {
        // A value stays blank until its setter has run once; a value of zero is drawn as 0.
        if (item.text.empty()) continue;
        DrawTextPlain(painter, item.font, item.rect, TextFlagsFromDt(item.format),
                      QString::fromStdString(item.text), item.colour);
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
}
