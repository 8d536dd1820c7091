// The creators of the main window's sub-windows, in their calling order, and their tear-down.
// Every creator builds its window once from its folder of the current skin; the program's
// start-up runs those the login window does not need after it shows, in idle time.
#include <QTimer>

#include "account/BankWnd.h"
#include "account/LoginDlg.h"
#include "account/PlayerDataWnd.h"
#include "account/RegisterDlg.h"
#include "account/SwitchDlg.h"
#include "lobby/LobbyDlg.h"
#include "lobby/MsgboxPool.h"
#include "service/BagDlg.h"
#include "service/ShopDlg.h"
#include "skin/BtnGoupPictures.h"
#include "skin/Msgbox.h"
#include "skin/TextTipDlg.h"
#include "skin/WaitDlg.h"
#include "util/SkinIni.h"

namespace {

struct TipColours {
    COLORREF border, fill, text;
};

TipColours ReadTipColours(const std::string& skinFolder) {
    const std::string config = skinFolder + "lobby\\config.ini";
    return {IniReadColor("texttip", "bordercolor", config),
            IniReadColor("texttip", "bkgcolor", config),
            IniReadColor("texttip", "textcolor", config)};
}

}  // namespace

void CLobbyDlg::CreateSubWindows() {
    // The creators in their calling order; what the login window needs (the version check's
    // game list, the update window that may show instead of it, the login window itself, its
    // tips and boxes) comes first when the login window shows first.
    struct Step {
        Creator create;
        bool forLogin;
    };
    static constexpr Step kSteps[] = {
        {&CLobbyDlg::InitGameList, true},
        {&CLobbyDlg::InitPropList, false},
        {&CLobbyDlg::CreateButtons, false},
        {&CLobbyDlg::CreateLinks, false},
        {&CLobbyDlg::CreateUpdateDlg, true},
        {&CLobbyDlg::CreateLoginDlg, true},
        {&CLobbyDlg::CreateRegisterDlg, false},
        {&CLobbyDlg::CreateTextTipDlg, true},
        {&CLobbyDlg::CreateMsgboxes, true},
        {&CLobbyDlg::CreatePsdDlg, false},
        {&CLobbyDlg::CreateInputDlg, false},
        {&CLobbyDlg::CreateMenuDlg, false},
        {&CLobbyDlg::CreateFaceDlg, false},
        {&CLobbyDlg::CreateGetLowDlg, false},
        {&CLobbyDlg::CreateRechargeDlg, false},
        {&CLobbyDlg::CreateGiftBagDlg, false},
        {&CLobbyDlg::InitShopList, false},
        {&CLobbyDlg::CreateSwitchDlg, false},
        {&CLobbyDlg::InitTaskList, false},
        {&CLobbyDlg::CreateBigWheelDlg, false},
        {&CLobbyDlg::CreateNoticeBar, false},
        {&CLobbyDlg::CreatePlayerDataWnd, false},
        {&CLobbyDlg::CreateRoomWnd, false},
        // After the room page, with the side panel that opens it.
        {&CLobbyDlg::CreateSpeakerDlg, false},
        {&CLobbyDlg::CreateRoomRightWnd, false},
        {&CLobbyDlg::CreateBankWnd, false},
        {&CLobbyDlg::CreateSetWnd, false},
        {&CLobbyDlg::CreateRechargeWnd, false},
        {&CLobbyDlg::CreateMailWnd, false},
        {&CLobbyDlg::InitSound, false},            // the sound player
        {&CLobbyDlg::DecodeShownPictures, false},  // the main window shows after the login
    };
    for (const Step& step : kSteps) {
        if (m_loginFirst && !step.forLogin) {
            m_pendingCreators.push_back(step.create);
        } else {
            (this->*step.create)();
        }
    }
    if (!m_pendingCreators.empty()) ScheduleNextCreator();
}

void CLobbyDlg::ScheduleNextCreator() {
    // One creator an event-loop turn: the login window paints and takes input in between.
    QTimer::singleShot(0, this, [this] {
        if (m_pendingCreators.empty() || m_creating) return;
        const Creator create = m_pendingCreators.front();
        m_pendingCreators.pop_front();
        m_creating = true;
        (this->*create)();
        m_creating = false;
        if (!m_pendingCreators.empty()) ScheduleNextCreator();
    });
}

void CLobbyDlg::CompleteStartup() {
    // A creator that reaches this window meanwhile finds the windows made so far, as it would
    // have during the start-up itself.
    if (m_creating) return;
    m_creating = true;
    while (!m_pendingCreators.empty()) {
        const Creator create = m_pendingCreators.front();
        m_pendingCreators.pop_front();
        (this->*create)();
    }
    m_creating = false;
}

void CLobbyDlg::DecodeShownPictures() {
    m_background.get();
    DecodeShownButtonPictures(this);
    // The pages that show with this window, and their buttons; windows of their own show later,
    // if at all.
    for (const QWidget* child : findChildren<QWidget*>()) {
        if (child->isWindow() || !child->isVisibleTo(this)) continue;
        if (const auto* pictures = dynamic_cast<const IDeferredPictures*>(child)) {
            pictures->DecodePictures();
        }
        DecodeShownButtonPictures(child);
    }
}

void CLobbyDlg::CreateWaitDlg() {
    // A top-level window of its own that centres on this one.
    m_waitDlg = std::make_unique<CWaitDlg>(this);
    m_waitDlg->Init(m_skinFolder + "wait\\");
    theWaitDlg = m_waitDlg.get();
}

void CLobbyDlg::CreateLoginDlg() {
    m_loginDlg = std::make_unique<CLoginDlg>(this);
    m_loginDlg->SetOwner(this);
    m_loginDlg->SetAccountOwner(this);
    m_loginDlg->BuildControls(m_skinFolder + "login\\");
}

void CLobbyDlg::CreateBankWnd() {
    m_bankWnd = std::make_unique<CBankWnd>(this);
    m_bankWnd->SetOwner(static_cast<IBankOwner*>(this));
    BankLobbyCalls calls;
    calls.requestBankInOut = [this](int kind, int amount, const std::string& digest) {
        RequestBankInOut(kind, amount, digest);
    };
    calls.requestBankTransfer = [this](int user, int amount, const std::string& digest) {
        RequestBankTransfer(user, amount, digest);
    };
    calls.requestModifyPassword = [this](int kind, const std::string& oldDigest,
                                         const std::string& newDigest) {
        RequestModifyPassword(kind, oldDigest, newDigest);
    };
    calls.isInRoom = [this] { return IsInRoom(); };
    m_bankWnd->SetLobbyCalls(std::move(calls));
    m_bankWnd->hide();
    m_bankWnd->BuildControls(m_skinFolder + "bank\\");
    m_bankWnd->move(226, 187);
    SetCentrePage(kBankPage, m_bankWnd.get());
}

void CLobbyDlg::CreateTextTipDlg() {
    // No owner window: a top-level tool window of its own, shown by any window of the lobby.
    m_textTipDlg = std::make_unique<CTextTipDlg>();
    const TipColours colours = ReadTipColours(m_skinFolder);
    m_textTipDlg->InitTextTip(colours.border, colours.fill, colours.text);
    g_TextTipDlg = m_textTipDlg.get();
}

void CLobbyDlg::CreateMsgboxes() { m_msgboxPool->AddBox(m_skinFolder + "msgbox\\"); }

void CLobbyDlg::DestroySubWindows() {
    // Each window clears its global pointer as it goes.
    m_loginDlg.reset();
    m_registerDlg.reset();
    m_switchDlg.reset();
    // The shop and the bag draw from the caches that OnDestroy frees next.
    m_shopDlg.reset();
    m_bagDlg.reset();
    DestroyRoomRightWnd();  // the side panel and the speaker dialog, drawn from them too
    SetCentrePage(kBankPage, nullptr);
    m_bankWnd.reset();
    SetCentrePage(kMailPage, nullptr);
    SetCentrePage(kPlayerDataPage, nullptr);
    m_playerDataWnd.reset();
    DestroyPanels();
    m_textTipDlg.reset();
    m_waitDlg.reset();
    m_msgboxPool->Clear();
}

void CLobbyDlg::ShowTip(const std::string& text, int x, int y) { ShowTextTip(text, this, x, y); }

void CLobbyDlg::HideTip() {
    if (g_TextTipDlg != nullptr && g_TextTipDlg->isVisible()) g_TextTipDlg->hide();
}

bool CLobbyDlg::IsTipVisible() const {
    return g_TextTipDlg != nullptr && g_TextTipDlg->isVisible();
}

void CLobbyDlg::ApplyTextTipSkin() {
    if (!m_textTipDlg) return;
    const TipColours colours = ReadTipColours(m_skinFolder);
    m_textTipDlg->SetColours(colours.border, colours.fill, colours.text);
}
