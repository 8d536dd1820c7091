// The main window's services to the other windows: message boxes, centre pages, value texts,
// per-user settings and filtered words.
#include "account/BankWnd.h"
#include "account/LoginDlg.h"
#include "data/IniWriter.h"
#include "data/MailBox.h"
#include "data/UserSet.h"
#include "lobby/LobbyDlg.h"
#include "lobby/MainTexts.h"
#include "service/RechargeWnd.h"
#include "skin/MsgBoxCodes.h"
#include "util/Path.h"

// Passes calls from other windows on to the message box target, the word filter and the bank
// window, and keeps the value texts current. Centre pages are registered by index, and ShowPage
// then hides the registered pages other than the one it is given. Each value setter stores its
// text in m_texts before asking for a redraw of that one item.
void CLobbyDlg::ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons,
                           const std::string& text, int param, const std::string& extra) {
    m_msgBoxTarget->ShowMsgBox(code, face, buttons, text, param, extra);
}

// Falls back to the main window, even a hidden one, when the login window is not visible either.
const QWidget* CLobbyDlg::PopupAnchor() const {
    const bool seen = isVisible() && !size().isEmpty();
    if (!seen && m_loginDlg && m_loginDlg->isVisible()) return m_loginDlg.get();
    return this;
}

// An index out of range is ignored. A null page empties the slot, which the tear-down does before
// freeing a page so that ShowPage cannot reach it.
void CLobbyDlg::SetCentrePage(int which, QWidget* page) {
    if (which >= 0 && which < kCentrePageCount) m_centrePages[static_cast<size_t>(which)] = page;
}

void CLobbyDlg::ShowPage(QWidget* page) {
    for (QWidget* centre : m_centrePages) {
        if (centre == nullptr) continue;
        centre->setVisible(centre == page);
    }
    // An empty slot is null too, so without the null test hiding all pages with ShowPage(nullptr)
    // would count as opening an unregistered page.
    if (page != nullptr && page == m_centrePages[kBankPage] && !m_hasSafePassword) {
        ShowMsgBox(MsgBoxCode::SetSafePassword, 0, MsgBoxButtons::Ok, "请先设置安全密码");
    }
    if (page != nullptr && page == m_centrePages[kMailPage] && MailBox() != nullptr) {
        MailBox()->ShowMailBox();
    }
    if (page != nullptr && page == m_centrePages[kRechargePage] && m_rechargeWnd) {
        m_rechargeWnd->OpenPage();
    }
}

void CLobbyDlg::CheckGoldLimit(int gold) {
    m_texts[kGoldText].text = std::to_string(gold);
    RedrawText(kGoldText);
    if (GoldOverLimit(gold)) {
        ShowMsgBox(MsgBoxCode::GoldOverLimit, 0, MsgBoxButtons::Ok, kGoldWarnText);
    }
}

void CLobbyDlg::SetIngotText(int ingots) {
    m_texts[kIngotText].text = std::to_string(ingots);
    RedrawText(kIngotText);
}

void CLobbyDlg::SetBankGoldText(int gold) {
    m_texts[kBankText].text = std::to_string(gold);
    RedrawText(kBankText);
}

void CLobbyDlg::UpdateOnlineTimeText(int minutes) {
    // Zero or less keeps the text already shown.
    if (minutes <= 0) return;
    m_texts[kOnlineTimeText].text = OnlineTimeText(minutes);
    RedrawText(kOnlineTimeText);
}

void CLobbyDlg::LoadUserSet() {
    const UserSetFile file = PrepareUserSet(GetExeDir(), m_self.account);
    if (file.path.empty()) return;
    // Only ever raised here, so a later load of an existing file leaves it set.
    if (file.firstUse) m_userSetFirstUse = true;
    TakeLoadedUserSet();
    const bool remember = m_loginDlg && m_loginDlg->CheckGroup() &&
                          m_loginDlg->CheckGroup()->IsChecked(CLoginDlg::kRememberCheck);
    WriteIniEntries(file.path, {{"login", "remember", remember ? "1" : "0"}});
}

bool CLobbyDlg::FilterWords(std::string& text) { return m_wordFilter.Filter(text); }

void CLobbyDlg::SetSafePasswordFlag(bool hasSafePassword) {
    m_hasSafePassword = hasSafePassword;
    if (m_bankWnd) m_bankWnd->SetSafePasswordState(hasSafePassword);
}

void CLobbyDlg::SetBankValues(const PlayerValueInfo& values) {
    // Done before the window test, so the game windows' bank dialogs get the amount even without a
    // lobby bank window.
    SetGameBankGold(values.value4);
    if (!m_bankWnd) return;
    // Each of the two may be near the int32 limit; their sum is taken in 64 bits.
    m_bankWnd->SetTotalGold(static_cast<int64_t>(values.value3) + values.value4);
    m_bankWnd->SetBankGold(values.value4);
    m_bankWnd->SetCarriedGold(values.value3);
    m_bankWnd->SetIngotText(values.value2);
}
