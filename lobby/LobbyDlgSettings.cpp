// The main window's settings: the settings page, the table preferences it feeds, and the
// spreading of the per-user settings to every window that shows them.
#include <QApplication>
#include <vector>

#include "account/BankDlg.h"
#include "account/SetDlg.h"
#include "account/SetWnd.h"
#include "account/UserSettings.h"
#include "data/UserSet.h"
#include "lobby/LobbyDlg.h"
#include "lobby/RoomState.h"
#include "room/GameDlg.h"
#include "room/RoomSetDlg.h"
#include "room/RoomSettings.h"
#include "room/TableWnd.h"
#include "skin/MySlider.h"
#include "util/Path.h"
#include "util/SoundPlayer.h"

namespace {

// Every game window of the process: top-level windows, shown or hidden.
std::vector<CGameDlg*> GameWindows() {
    std::vector<CGameDlg*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* game = dynamic_cast<CGameDlg*>(widget)) windows.push_back(game);
    }
    return windows;
}

// The table view's room settings dialog, once the room page has made it.
CRoomSetDlg* RoomSetDlgOf(const CTableWnd* tableView) {
    return tableView != nullptr ? tableView->SetDlg() : nullptr;
}

}  // namespace

void CLobbyDlg::CreateSetWnd() {
    m_setWnd = new CSetWnd(this);
    m_setWnd->SetOwner(this);
    m_setWnd->hide();
    m_setWnd->BuildControls(m_skinFolder + "set\\");
    m_setWnd->move(226, 187);
    SetCentrePage(kSetPage, m_setWnd);
}

const RoomSetInfo& CLobbyDlg::RoomSet() const { return Rooms().RoomPreferences(); }

RoomSetInfo CLobbyDlg::CollectRoomSet() const {
    const bool watch = m_setWnd != nullptr && m_setWnd->IsChecked(CSetWnd::kWatchCheck);
    const CRoomSetDlg* roomSet = RoomSetDlgOf(TableView());
    if (roomSet == nullptr) return MakeRoomSetInfo(RoomSet(), watch, nullptr, {});
    const RoomSettings shown = roomSet->Choices();
    return MakeRoomSetInfo(RoomSet(), watch, &shown, roomSet->GetPassword());
}

void CLobbyDlg::ApplyRoomSet() {
    const RoomSetInfo preferences = CollectRoomSet();
    if (preferences == RoomSet()) return;
    Rooms().SetRoomPreferences(preferences);
    RequestRoomSet(0, preferences);
}

void CLobbyDlg::TakeLoadedUserSet() {
    // The room settings dialog; its password is taken with the rest below.
    if (CRoomSetDlg* roomSet = RoomSetDlgOf(TableView())) roomSet->LoadSettings();
    if (m_setWnd != nullptr) {
        m_setWnd->LoadSettings();
        if (m_soundPlayer != nullptr) {
            m_soundPlayer->EnableMusic(m_setWnd->IsMusicChecked());
            m_soundPlayer->SetEffectsOn(m_setWnd->IsSoundChecked());
            // A stored volume outside 0..100 is not applied (the slider shows it clamped).
            const int stored = ReadUserSetValues(CSetWnd::SettingsFile(this)).volume;
            if (m_setWnd->Slider() == nullptr) {
                m_soundPlayer->SetVolume(0);
            } else if (stored >= 0 && stored <= 100) {
                m_soundPlayer->SetVolume(m_setWnd->Slider()->value());
            }
        }
    }
    // The preferences, kept without sending.
    Rooms().SetRoomPreferences(CollectRoomSet());
}

void CLobbyDlg::BroadcastUserSet() {
    if (m_setWnd != nullptr) m_setWnd->LoadSettings();
    if (CRoomSetDlg* roomSet = RoomSetDlgOf(TableView())) roomSet->LoadSettings();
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
