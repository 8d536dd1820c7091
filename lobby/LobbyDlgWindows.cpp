// The creators of the main window's sub-windows, in their calling order, and their tear-down.
// Every creator builds its window once from its folder of the current skin.
#include "account/BankWnd.h"
#include "account/LoginDlg.h"
#include "account/PlayerDataWnd.h"
#include "account/RegisterDlg.h"
#include "account/SwitchDlg.h"
#include "lobby/LobbyDlg.h"
#include "lobby/MsgboxPool.h"
#include "service/BagDlg.h"
#include "service/ShopDlg.h"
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
    InitGameList();       // 2
    InitPropList();       // 3
    CreateButtons();      // 4
    CreateLinks();        // 5
    CreateUpdateDlg();    // 6
    CreateLoginDlg();     // 7
    CreateRegisterDlg();  // 8
    CreateTextTipDlg();   // 9
    CreateMsgboxes();     // 10
    CreatePsdDlg();       // 11
    CreateInputDlg();     // 12
    CreateMenuDlg();      // 13
    CreateFaceDlg();      // 14
    CreateGetLowDlg();    // 15
    CreateRechargeDlg();  // 16
    CreateGiftBagDlg();   // 18
    // Row 17 (speaker) comes after the room page, with the side panel that opens it.
    InitShopList();         // 19
    CreateSwitchDlg();      // 20
    InitTaskList();         // 21
    CreateBigWheelDlg();    // 22
    CreateNoticeBar();      // 23
    CreatePlayerDataWnd();  // 24
    CreateRoomWnd();        // 25
    CreateSpeakerDlg();     // 17, with the side panel that opens it
    CreateRoomRightWnd();   // 26
    CreateBankWnd();        // 27
    CreateSetWnd();         // 28
    CreateRechargeWnd();    // 29
    CreateMailWnd();        // 30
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
