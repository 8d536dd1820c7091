/*
 * Builds the login password page and runs its change in a single pass: the three texts go to
 * CheckLoginPasswordChange, and the outcome decides whether the edits are emptied, a notice is
 * shown and a request is sent. Unlike the bank's pages, it speaks to its account owner directly,
 * with no window between them. The edit pointers are null until BuildControls, and the methods
 * that use them test for that. Colours are kept as members, so reading them and applying them are
 * separate steps.
 */
#include "account/ChgPsdWnd.h"

#include <QLineEdit>
#include <QShowEvent>

#include "account/AccountOwner.h"
#include "account/BankPage.h"
#include "account/PlayerDataChecks.h"
#include "skin/BtnGoup.h"
#include "skin/PageDrawing.h"
#include "skin/SkinAssets.h"
#include "util/Font.h"
#include "util/SkinIni.h"

namespace {

constexpr char kBackground[] = "chgpsd.png";
constexpr char kSection[] = "changepsd";
constexpr int kEditPointSize = 120;  // tenths of a point
constexpr int kEditLimit = 16;

constexpr ButtonPlace kButtons[] = {
    {CChgPsdWnd::kOkBtn, "btn_ok.png", 159, 245},
    {CChgPsdWnd::kResetBtn, "btn_reset.png", 346, 245},
};

// Current, new and repeated password, in the order they are made.
constexpr Rect kEditRects[CChgPsdWnd::kEditCount] = {
    {312, 34, 477, 50}, {312, 78, 477, 94}, {312, 118, 477, 134}};

}  // namespace

CChgPsdWnd::CChgPsdWnd(QWidget* parent) : CSkinWindow<QWidget>(PageVariant(), parent) {}

CChgPsdWnd::~CChgPsdWnd() = default;

void CChgPsdWnd::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    LoadBackground(skinFolder + kBackground);
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*m_btnGroup, skinFolder, kButtons);
    // Edit and kEditRects share one order, so i picks both the place and the meaning of an edit.
    for (size_t i = 0; i < kEditCount; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setGeometry(kEditRects[i].ToQRect());
        edit->setFrame(false);
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(kEditLimit);
        edit->setFont(GetPointFont(kEditPointSize));
        m_edits[i] = edit;
    }
    ReadColours();
    // Only after the loop, since it colours the edits that exist by then.
    ApplyColours();
}

void CChgPsdWnd::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (m_background) m_background.Load(skinFolder + kBackground);
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, kButtons);
    // Uses m_skinFolder, which therefore has to be replaced first.
    ReadColours();
    ApplyColours();
    update();
}

void CChgPsdWnd::ReadColours() {
    const std::string config = m_skinFolder + "config.ini";
    m_editBackgroundColour = IniReadColor(kSection, "editbkgcolor", config);
    m_editTextColour = IniReadColor(kSection, "edittextcolor", config);
}

void CChgPsdWnd::ApplyColours() {
    for (QLineEdit* edit : m_edits) {
        if (edit == nullptr) continue;
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, ToQColor(m_editTextColour));
        palette.setColor(QPalette::Base, ToQColor(m_editBackgroundColour));
        edit->setPalette(palette);
    }
}

void CChgPsdWnd::OnBtnClick(int id) {
    if (id == kOkBtn) DoChangePassword();
    if (id == kResetBtn) ClearEdits();
}

void CChgPsdWnd::ClearEdits() {
    for (QLineEdit* edit : m_edits) {
        if (edit != nullptr) edit->clear();
    }
}

void CChgPsdWnd::DoChangePassword() {
    // The three edits are made together, so testing one tells whether the page has been built.
    if (m_edits[kCurrentEdit] == nullptr) return;
    const auto text = [this](Edit which) { return m_edits[which]->text().toStdString(); };
    IAccountOwner* lobby = m_account;
    // The order is new, repeated, current, unlike that of the edits. The check learns only whether
    // a lobby exists, not which one.
    const BankOutcome outcome = CheckLoginPasswordChange(lobby != nullptr, text(kNewEdit),
                                                         text(kRepeatEdit), text(kCurrentEdit));
    // Done before the lobby test, so the edits are emptied on request even without a lobby. The
    // digests to send are already in the outcome.
    if (outcome.clearEdits) ClearEdits();
    if (lobby == nullptr) return;
    if (outcome.notice) {
        lobby->ShowMsgBox(outcome.notice->code, 0, MsgBoxButtons::Ok, outcome.notice->text);
    }
    // The request is a variant; get_if gives null for an empty one or another kind, and then
    // nothing is sent.
    if (const auto* request = std::get_if<ModifyPasswordRequest>(&outcome.request)) {
        lobby->RequestModifyPassword(request->kind, request->oldDigest, request->newDigest);
    }
}

void CChgPsdWnd::showEvent(QShowEvent* event) {
    CSkinWindow<QWidget>::showEvent(event);
    // Restoring a minimised window also sends a show event, a spontaneous one, which leaves the
    // focus where the player had it.
    if (!event->spontaneous() && m_edits[kCurrentEdit] != nullptr) {
        m_edits[kCurrentEdit]->setFocus(Qt::OtherFocusReason);
    }
}
