/*
 * Builds a bank page from its layout table and carries each check's result outward. The edits are
 * made in table order, and that position is the index by which EditText and SetEditText reach them
 * later. A derived page takes a snapshot from LobbyState, has its input checked, and passes the
 * outcome to Carry, which touches the edits, the message box and the bank window in turn. A skin
 * switch repeats just the steps that depend on the skin folder, so typed text survives it.
 */
#include "account/BankPage.h"

#include <QLineEdit>
#include <QShowEvent>

#include "account/BankOwner.h"
#include "account/BankWnd.h"
#include "skin/BtnGoup.h"
#include "skin/DigitsValidator.h"
#include "skin/PageDrawing.h"
#include "skin/SkinAssets.h"
#include "util/Font.h"
#include "util/SkinIni.h"

namespace {

constexpr int kEditPointSize = 120;  // tenths of a point

}  // namespace

CBankPage::CBankPage(Layout layout, QWidget* parent)
    : CSkinWindow<QWidget>(PageVariant(), parent), m_layout(std::move(layout)) {}

CBankPage::~CBankPage() = default;

void CBankPage::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    // Provisional position: CBankWnd::CreatePages moves the page to kPagePlace once this method
    // has returned.
    if (LoadBackground(skinFolder + m_layout.background)) move(0, 0);
    ReadColours();
    m_btnGroup = std::make_unique<CBtnGoup>();
    m_btnGroup->Init(this, this, RGB(255, 255, 255), false);
    AddButtons(*m_btnGroup, skinFolder, m_layout.buttons);
    for (const EditPlace& place : m_layout.edits) {
        auto* edit = new QLineEdit(this);
        edit->setGeometry(place.rect.ToQRect());
        edit->setFrame(false);
        edit->setFont(GetPointFont(kEditPointSize));
        if (place.password) {
            edit->setEchoMode(QLineEdit::Password);
        } else {
            // Digits only, typed or pasted.
            edit->setValidator(new CDigitsValidator(edit));
        }
        // A limit of 0 leaves QLineEdit's own default maximum in force; setMaxLength(0) would let
        // nothing be typed.
        if (place.limit > 0) edit->setMaxLength(place.limit);
        m_edits.push_back(edit);
    }
    ApplyEditColours();
}

void CBankPage::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    ReadColours();
    ApplyEditColours();
    if (m_background) m_background.Load(skinFolder + m_layout.background);
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinFolder, m_layout.buttons);
    update();
}

void CBankPage::ReadColours() {
    const std::string config = m_skinFolder + "config.ini";
    m_editTextColour = IniReadColor(m_layout.section, "edittextclr", config);
    m_editBackgroundColour = IniReadColor(m_layout.section, "editbkgclr", config);
}

void CBankPage::ApplyEditColours() {
    for (QLineEdit* edit : m_edits) {
        // Starts from the edit's own palette so that roles other than Text and Base keep their
        // colours.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, ToQColor(m_editTextColour));
        palette.setColor(QPalette::Base, ToQColor(m_editBackgroundColour));
        edit->setPalette(palette);
    }
}

void CBankPage::ClearEdits() {
    for (QLineEdit* edit : m_edits) edit->clear();
}

std::string CBankPage::EditText(size_t index) const {
    return ReadPageEdit(m_edits.at(index)->text().toStdString());
}

void CBankPage::SetEditText(size_t index, const std::string& text) {
    m_edits.at(index)->setText(QString::fromStdString(text));
}

// Read afresh for each check, so gold and limits are those of the moment. Without a lobby the
// state keeps its defaults.
BankState CBankPage::LobbyState() const {
    BankState state;
    const IBankOwner* lobby = m_bank;
    if (lobby == nullptr) return state;
    state.hasLobby = true;
    state.hasSafePassword = lobby->HasSafePassword();
    state.carriedGold = lobby->Self().value.value3;
    state.bankGold = lobby->Self().value.value4;
    const BankTransferCfg& limits = lobby->TransferCfg();
    state.leastBalance = limits.value[0];
    state.largestTransfer = limits.value[1];
    state.smallestTransfer = limits.value[2];
    return state;
}

// The outcome already holds what the check took from the edits, so emptying them first loses
// nothing. The request goes on untested because CBankWnd::Send ignores an empty one.
void CBankPage::Carry(const BankOutcome& outcome) {
    if (outcome.clearEdits) ClearEdits();
    IBankOwner* lobby = m_bank;
    if (outcome.notice && lobby != nullptr) {
        lobby->ShowMsgBox(outcome.notice->code, 0, MsgBoxButtons::Ok, outcome.notice->text);
    }
    if (m_owner != nullptr) m_owner->Send(outcome.request);
}

void CBankPage::showEvent(QShowEvent* event) {
    CSkinWindow<QWidget>::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // must not move the focus.
    if (!event->spontaneous() && !m_edits.empty()) m_edits.front()->setFocus(Qt::OtherFocusReason);
}
