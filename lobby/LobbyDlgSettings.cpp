// The main window's settings: the settings page, the table preferences it feeds, and the
// spreading of the per-user settings to every window that shows them.
#include <QApplication>
#include <vector>

#include "account/BankDlg.h"
#include "account/SetDlg.h"
#include "account/SetWnd.h"
#include "account/UserSettings.h"
#include "lobby/LobbyDlg.h"
#include "lobby/UserSet.h"
#include "room/GameDlg.h"
#include "room/RoomSetDlg.h"
#include "room/RoomWnd.h"
#include "room/TableWnd.h"
#include "skin/MySlider.h"
#include "util/Path.h"
#include "util/SoundPlayer.h"

namespace {

// The watch option's bit in the preferences' first value (the room page's checks take the
// bits above it).
constexpr int32_t kWatchBit = 0x1;

// Every game window of the process: top-level windows, shown or hidden.
std::vector<CGameDlg*> GameWindows() {
    std::vector<CGameDlg*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* game = dynamic_cast<CGameDlg*>(widget)) windows.push_back(game);
    }
    return windows;
}

// The table view's room settings dialog, once the room page has made it.
CRoomSetDlg* RoomSetDlgOf(const CRoomWnd* roomWnd) {
    if (roomWnd == nullptr || roomWnd->TablePage() == nullptr) return nullptr;
    return roomWnd->TablePage()->SetDlg();
}

}  // namespace

void CLobbyDlg::CreateSetWnd() {
    m_setWnd = new CSetWnd(this);
    m_setWnd->hide();
    m_setWnd->BuildControls(m_skinFolder + "set\\");
    m_setWnd->move(226, 187);
    SetCentrePage(kSetPage, m_setWnd);
}

RoomSetInfo CLobbyDlg::CollectRoomSet() const {
    RoomSetInfo preferences = m_roomSet;
    const bool watch = m_setWnd != nullptr && m_setWnd->IsChecked(CSetWnd::kWatchCheck);
    preferences.value1 = (preferences.value1 & ~kWatchBit) | (watch ? kWatchBit : 0);
    return preferences;
}

void CLobbyDlg::ApplyRoomSet() {
    const RoomSetInfo preferences = CollectRoomSet();
    if (preferences == m_roomSet) return;
    m_roomSet = preferences;
    RequestRoomSet(0, m_roomSet);
}

void CLobbyDlg::TakeLoadedUserSet() {
    // 4. The room settings dialog (its preferences are not taken into RoomSetInfo yet).
    if (CRoomSetDlg* roomSet = RoomSetDlgOf(m_roomWnd)) roomSet->LoadSettings();
    // 3.
    if (m_setWnd == nullptr) return;
    m_setWnd->LoadSettings();
    if (m_soundPlayer != nullptr) {
        m_soundPlayer->EnableMusic(m_setWnd->IsMusicChecked());
        m_soundPlayer->SetEffectsOn(m_setWnd->IsSoundChecked());
        // A stored volume outside 0..100 is not applied (the slider would show it clamped).
        const int stored = ReadUserSetValues(CSetWnd::SettingsFile()).volume;
        if (m_setWnd->Slider() == nullptr) {
            m_soundPlayer->SetVolume(0);
        } else if (stored >= 0 && stored <= 100) {
            m_soundPlayer->SetVolume(m_setWnd->Slider()->value());
        }
    }
    // The watch flag, kept without sending.
    m_roomSet = CollectRoomSet();
}

void CLobbyDlg::BroadcastUserSet() {
    if (m_setWnd != nullptr) m_setWnd->LoadSettings();
    if (CRoomSetDlg* roomSet = RoomSetDlgOf(m_roomWnd)) roomSet->LoadSettings();
    for (CGameDlg* game : GameWindows()) {
        if (game->SettingsDlg() != nullptr) game->SettingsDlg()->LoadSettings();
    }
}

bool CLobbyDlg::IsBubbleOn() const {
    return m_setWnd != nullptr && m_setWnd->IsChecked(CSetWnd::kBubbleCheck);
}

void CLobbyDlg::SetGameBankGold(int gold) {
    for (CGameDlg* game : GameWindows()) {
        if (game->BankDlg() != nullptr) game->BankDlg()->SetBankGold(gold);
    }
}
