/*
 * Shows four of the player's settings as check boxes and moves them between the dialog and the
 * settings file. BuildControls creates the checks and buttons and ends by loading the file; OK
 * goes through SaveSettings, while close and cancel hide the dialog and load the file again. The
 * owner has to be set before BuildControls, or that first load does nothing and the checks stay
 * unticked until a later one. Mouse events are passed to the button group and the check group
 * alike.
 */
#include "account/SetDlg.h"

#include <QPainter>

#include "account/AccountOwner.h"
#include "account/SetWnd.h"
#include "account/UserSettings.h"
#include "skin/BtnGoup.h"
#include "skin/CheckGroup.h"
#include "util/Font.h"
#include "util/SkinIni.h"
#include "util/SoundPlayer.h"

namespace {

// The key choices refer to buttons by number, and 1002 and 1003 are kOkBtn and kCancelBtn here, so
// the ids and this variant have to change together.
SkinVariant SetDlgVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;  // the dialog's own band decides (OnLButtonDown)
    variant.ok = SkinVariant::OkKey::Btn1002;
    variant.cancel = SkinVariant::CancelKey::Btn1003;
    variant.startup = SkinVariant::Startup::LayeredAlpha;
    return variant;
}

struct Place {
    int id;
    const char* picture;
    const char* key;
};
constexpr Place kChecks[] = {
    {CSetDlg::kMusicCheck, "check.png", "checkmusicpt"},
    {CSetDlg::kSoundCheck, "check.png", "checksoundpt"},
    {CSetDlg::kWatchCheck, "check.png", "checkwatchpt"},
    {CSetDlg::kBubbleCheck, "check.png", "checkbubblept"},
};
constexpr Place kButtons[] = {
    {CSetDlg::kCloseBtn, "btn_setcls.png", "btnclosept"},
    {CSetDlg::kOkBtn, "btn_ok.png", "btnokpt"},
    {CSetDlg::kCancelBtn, "btn_cancel.png", "btncancelpt"},
};
constexpr char kCheckFont[] = "宋体,13,0";

}  // namespace

CSetDlg::CSetDlg(QWidget* parent) : CSkinWindow<QDialog>(SetDlgVariant(), parent) {}

CSetDlg::~CSetDlg() = default;

void CSetDlg::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (LoadBackground(skinFolder + "setdlg.png")) {
        setGeometry(0, 0, m_background.width() + 1, m_background.height() + 1);
    }
    const std::string config = skinFolder + "config.ini";
    auto checks = std::make_unique<CCheckGroup>();
    checks->Init(this, this, skinFolder + "check.png", RGB(0, 0, 0), GetFont(kCheckFont));
    for (const Place& check : kChecks) {
        const QPoint at = IniReadPoint("setdlg", check.key, config);
        // The ini gives just the top left corner; the size is fixed. A point of 20,60 becomes the
        // rectangle 20,60,100,75.
        checks->AddItem(check.id, "",
                        Rect{at.x(), at.y(), at.x() + kCheckWidth, at.y() + kCheckHeight}, false,
                        true);
    }
    m_checkGroup = std::move(checks);
    auto buttons = std::make_unique<CBtnGoup>();
    buttons->Init(this, this, RGB(255, 255, 255), false);
    for (const Place& button : kButtons) {
        const QPoint at = IniReadPoint("setdlg", button.key, config);
        buttons->AddButton(button.id, skinFolder + button.picture, at.x(), at.y(), true,
                           BTN_NORMAL);
    }
    m_btnGroup = std::move(buttons);
    // Comes last because loading ticks the boxes through m_checkGroup, which must already be in
    // place.
    LoadSettings();
}

void CSetDlg::LoadSettings() {
    if (m_owner == nullptr || !m_checkGroup) return;
    const UserSetValues values = ReadUserSetValues(CSetWnd::SettingsFile(m_owner));
    m_checkGroup->SetCheck(kMusicCheck, values.music);
    m_checkGroup->SetCheck(kSoundCheck, values.sound);
    m_checkGroup->SetCheck(kWatchCheck, values.watch);
    m_checkGroup->SetCheck(kBubbleCheck, values.bubble);
    update();
}

void CSetDlg::SaveSettings() {
    // Hiding comes before the early return, so OK closes the dialog even when there is no main
    // window to save through.
    hide();
    IAccountOwner* lobby = m_owner;
    if (lobby == nullptr || !m_checkGroup) return;
    const bool music = m_checkGroup->IsChecked(kMusicCheck);
    const bool sound = m_checkGroup->IsChecked(kSoundCheck);
    const std::string file = CSetWnd::SettingsFile(lobby);
    // Without a settings file the write is skipped, yet the chosen music and effects still take
    // hold below.
    if (!file.empty()) {
        WriteIniEntries(file, {SetEntry("music", music), SetEntry("sound", sound),
                               SetEntry("watch", m_checkGroup->IsChecked(kWatchCheck)),
                               SetEntry("bubble", m_checkGroup->IsChecked(kBubbleCheck))});
    }
    if (Utility::CSoundPlayer* player = lobby->SoundPlayer()) {
        player->EnableMusic(music);
        player->SetEffectsOn(sound);
    }
    // Sent after the write, so a view that reads the file again on this call finds the new values.
    lobby->BroadcastUserSet();
    lobby->ApplyRoomSet();
}

void CSetDlg::OnBtnClick(int id) {
    switch (id) {
        case kCloseBtn:
        case kCancelBtn:
            hide();
            // Reloading while hidden throws away unsaved ticks, so the dialog shows the stored
            // values when it is opened next.
            LoadSettings();
            break;
        case kOkBtn:
            SaveSettings();
            break;
        default:
            break;
    }
}

void CSetDlg::OnMouseMove(int x, int y) {
    CSkinWindow::OnMouseMove(x, y);
    if (m_checkGroup) m_checkGroup->OnMouseMove(x, y);
}

// Replaces the base handler instead of extending it, because the drag decision is made here. The
// check group gets the press in any case, but only a button hit prevents a drag: a press at y 45
// can still drag, one at y 46 cannot.
void CSetDlg::OnLButtonDown(int x, int y) {
    const bool onButton = m_btnGroup && m_btnGroup->OnLButtonDown(x, y);
    if (m_checkGroup) m_checkGroup->OnLButtonDown(x, y);
    if (!onButton && y <= kDragBand) StartDrag();
}

void CSetDlg::OnLButtonUp(int x, int y) {
    CSkinWindow::OnLButtonUp(x, y);
    if (m_checkGroup) m_checkGroup->OnLButtonUp(x, y);
}

// Paints from back to front: the window colour, the picture, then the checks and buttons. The fill
// also serves as the background when the picture could not be loaded.
void CSetDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The dialog is one pixel larger than its picture each way.
    painter.fillRect(rect(), palette().window());
    if (m_background) painter.drawImage(QPoint(0, 0), *m_background);
    if (m_checkGroup) m_checkGroup->Draw(painter);
    if (m_btnGroup) m_btnGroup->Draw(painter);
}
