/*
 * Runs the start-up prompt as a skinned dialog. BuildControls loads the background and creates the
 * button group, which is given this dialog for its clicks; OnBtnClick then hides the window and
 * either posts a quit or calls the start function. A failed upgrade shows the same window again,
 * so its controls are built once and reused.
 */
#include "update/UpdateDlg.h"

#include <QCloseEvent>

#include "skin/BtnGoup.h"
#include "skin/PopupOwner.h"
#include "skin/SkinAssets.h"
#include "util/Color.h"

namespace {

SkinVariant UpdateDlgVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::DragWindow;
    variant.shape = SkinVariant::Shape::Plain;
    variant.ok = SkinVariant::OkKey::Ignore;
    variant.cancel = SkinVariant::CancelKey::Ignore;
    return variant;
}

constexpr char kBackground[] = "bkg.png";
constexpr char kCloseStrip[] = "..\\common\\btn_cls.png";
constexpr char kUpdateStrip[] = "btn_update.png";
constexpr int kCloseX = 270, kCloseY = 5;
constexpr int kUpdateX = 110, kUpdateY = 75;

}  // namespace

CUpdateDlg::CUpdateDlg(Platform::IMsgReceiver* mainWindow, QWidget* parent)
    : CSkinWindow<QDialog>(UpdateDlgVariant(), parent), m_mainWindow(mainWindow) {}

void CUpdateDlg::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    // Without a background the window is not placed here, but the buttons are still created.
    if (LoadBackground(skinFolder + kBackground)) {
        move(0, 0);
        CenterWindow(this, m_mainWindow);
    }
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    m_btnGroup->AddButton(kCloseBtn, skinFolder + kCloseStrip, kCloseX, kCloseY, true, BTN_NORMAL);
    m_btnGroup->AddButton(kUpdateBtn, skinFolder + kUpdateStrip, kUpdateX, kUpdateY, true,
                          BTN_NORMAL);
}

void CUpdateDlg::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    // Only a background that loaded before is replaced, so a reload ahead of BuildControls merely
    // records the folder.
    if (m_background) m_background.Load(skinFolder + kBackground);
    if (m_btnGroup) {
        m_btnGroup->SetButtonImage(kCloseBtn, skinFolder + kCloseStrip);
        m_btnGroup->SetButtonImage(kUpdateBtn, skinFolder + kUpdateStrip);
    }
    update();
}

void CUpdateDlg::OnBtnClick(int id) {
    if (id == kCloseBtn) {
        // With no owner object nothing is posted, and the click only hides the prompt.
        QObject* target = OwnerObject(m_mainWindow);
        if (target != nullptr) Platform::PostMsg(target, WM_LOBBY_QUIT, 0, LPARAM{0});
    } else if (id == kUpdateBtn) {
        // Hidden first: an upgrade that fails at once shows the prompt again from inside.
        hide();
        if (m_start) m_start();
        // Falling through to the last hide() would hide a prompt that m_start has just brought
        // back through OnLobbyUpdateFailed.
        return;
    }
    hide();
}

void CUpdateDlg::OnLobbyUpdateFailed() {
    // Centred again because the main window may have moved since BuildControls.
    CenterWindow(this, m_mainWindow);
    show();
    raise();
}

void CUpdateDlg::closeEvent(QCloseEvent* event) {
    // Only the close button ends the lobby; a prompt closed otherwise would leave it without
    // any window.
    event->ignore();
}
