/*
 * Runs the question box for leaving a match room. BuildControls keeps the room id, sizes the box
 * from its picture and creates the buttons. A click comes back through OnBtnClick, which for OK
 * looks up the match by that id and posts the leave request to the main window.
 */
#include "room/OutMatchDlg.h"

#include "platform/WindowMessage.h"
#include "room/GameDlgOwner.h"
#include "service/MatchRules.h"
#include "skin/BtnGoup.h"

namespace {

SkinVariant OutMatchVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::DragWindow;
    variant.shape = SkinVariant::Shape::RoundCorners;
    variant.ok = SkinVariant::OkKey::Btn1002;
    variant.cancel = SkinVariant::CancelKey::Btn1003;
    variant.startup = SkinVariant::Startup::Tool;
    return variant;
}

constexpr ButtonPlace kButtons[] = {
    {COutMatchDlg::kCloseBtn, "btn_matchcls.png", 375, 4},
    {COutMatchDlg::kOkBtn, "btn_ok.png", 95, 151},
    {COutMatchDlg::kCancelBtn, "btn_cancel.png", 235, 151},
};

}  // namespace

COutMatchDlg::COutMatchDlg(IGameDlgOwner* owner, QWidget* parent)
    : CSkinWindow<QDialog>(OutMatchVariant(), parent), m_owner(owner) {}

COutMatchDlg::~COutMatchDlg() = default;

void COutMatchDlg::BuildControls(const std::string& skinFolder, int roomId) {
    m_skinFolder = skinFolder;
    m_roomId = roomId;
    if (LoadBackground(skinFolder + "outmatch.png")) {
        setGeometry(0, 0, m_background.width() + 1, m_background.height() + 1);
    }
    auto group = std::make_unique<CBtnGoup>();
    group->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*group, skinFolder, kButtons);
    m_btnGroup = std::move(group);
}

void COutMatchDlg::OnBtnClick(int id) {
    // Hidden first, so that the box goes on every path, including the early returns below.
    hide();
    if (id != kOkBtn || m_owner == nullptr) return;
    QWidget* main = m_owner->MainWindow();
    if (main == nullptr) return;
    // Read at the click, not when the box was built, so the flags follow the match's state at that
    // moment.
    const RoomInfo match = m_owner->GetRoomInfo(m_roomId);
    // Both values are plain numbers, so nothing here has to outlive the posted message.
    Platform::PostMsg(main, WM_LOBBY_LEAVEROOM, static_cast<WPARAM>(m_roomId),
                      static_cast<LPARAM>(LeaveMatchFlags(match.status, match.bsignup)));
}
