/*
 * Shows the lines of m_list as a small window and turns mouse input into notices to the owner. The
 * mouse handlers pass the point to the list, which returns the indexes of the lines whose state
 * changed, and only those are repainted. Adding or removing a name changes the list first and then
 * fits the window to its new height. BuildControls has to run before names are added, because a
 * line's delete button is placed with the picture size known at that moment.
 */
#include "account/UserNameDlg.h"

#include <QEvent>
#include <QPainter>

#include "skin/PopupOwner.h"
#include "skin/SkinAssets.h"
#include "util/Font.h"
#include "util/Image.h"
#include "util/SkinIni.h"
#include "util/TimeUtil.h"

namespace {

constexpr char kDeleteImage[] = "btn_delete.png";
constexpr int kDeleteFrames = 4;
constexpr char kSection[] = "usernamedlg";
constexpr char kFont[] = "宋体,16,0";

SkinVariant UserNameVariant() {
    SkinVariant variant;
    variant.press = SkinVariant::Press::Page;  // the list is never dragged
    variant.trackLeave = false;                // lines keep their states when the mouse leaves
    return variant;
}

}  // namespace

CUserNameDlg::CUserNameDlg(Platform::IMsgReceiver* owner, QWidget* parent)
    : CSkinWindow<QDialog>(UserNameVariant(), parent),
      m_owner(owner),
      m_nowMs([] { return GetNowMs(); }) {}

void CUserNameDlg::LoadDeleteImage() {
    m_deleteImage = SkinLoadImage(m_skinFolder + kDeleteImage);
    if (m_deleteImage) {
        m_list.SetDeleteSize(m_deleteImage->width() / kDeleteFrames, m_deleteImage->height());
    } else {
        // A size of zero gives lines placed from now on an empty delete rectangle, so they have no
        // button.
        m_list.SetDeleteSize(0, 0);
    }
}

void CUserNameDlg::ReadColours() {
    const std::string config = m_skinFolder + "config.ini";
    m_background = IniReadColor(kSection, "bkgcolor", config);
    m_hover = IniReadColor(kSection, "onbkgclr", config);
    m_border = IniReadColor(kSection, "borderclr", config);
    m_text = IniReadColor(kSection, "textclr", config);
}

void CUserNameDlg::BuildControls(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    LoadDeleteImage();
    resize(CUserNameList::kWidth, m_list.Height());
    ReadColours();
}

void CUserNameDlg::ReloadSkin(const std::string& skinFolder) {
    m_skinFolder = skinFolder;
    if (m_deleteImage) LoadDeleteImage();
    ReadColours();
    update();
}

void CUserNameDlg::AddName(const std::string& account) {
    m_list.AddName(account);
    resize(CUserNameList::kWidth, m_list.Height());
    update();
}

void CUserNameDlg::RemoveName(const std::string& account) {
    m_list.RemoveName(account);
    // The height must follow the list: going from three lines to two shrinks the window from 65 to
    // 45.
    resize(CUserNameList::kWidth, m_list.Height());
    if (m_list.IsEmpty()) hide();
    update();
}

// The indexes are used unchecked, so they must be consumed before the list gains or loses a line.
void CUserNameDlg::Repaint(const std::vector<int>& lines) {
    for (const int i : lines) {
        update(m_list.Lines()[static_cast<size_t>(i)].lineRect.ToQRect());
    }
}

// A move after a press turns a pressed delete button back to merely hovered, since Track is told
// of a press only by OnLButtonDown.
void CUserNameDlg::OnMouseMove(int x, int y) { Repaint(m_list.Track(x, y, false)); }

void CUserNameDlg::OnLButtonDown(int x, int y) { Repaint(m_list.Track(x, y, true)); }

void CUserNameDlg::OnLButtonUp(int x, int y) {
    std::vector<int> changed;
    const CUserNameList::Release release = m_list.OnRelease(x, y, changed);
    // Repainted before any removal, while the indexes still fit the lines.
    Repaint(changed);
    if (release.line >= 0) {
        // The owner is told before the line goes, so that it still finds the name in its list.
        const std::string account = m_list.Lines()[static_cast<size_t>(release.line)].account;
        SendToOwner(m_owner, WM_ACCOUNTLIST_NOTIFY, release.onDelete ? kDeleted : kChosen,
                    reinterpret_cast<LPARAM>(account.c_str()));
        if (release.onDelete) {
            RemoveName(account);
            return;
        }
    }
    // A chosen line, and a click on no line, both close the list.
    hide();
}

void CUserNameDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    FillRoundRect(painter, m_border, m_background, 0, 0, width() - 1, height() - 1);
    const QFont* font = GetFont(kFont);
    for (const UserNameEntry& line : m_list.Lines()) {
        if (line.hoverState != CUserNameList::kPlain) {
            painter.fillRect(line.lineRect.ToQRect(), ToQColor(m_hover));
            if (m_deleteImage && !line.deleteRect.IsEmpty()) {
                const int w = m_deleteImage->width() / kDeleteFrames;
                // States 1 to 3 map to frames 0 to 2; plain lines never get here. With a picture
                // 64 wide, w is 16 and a pressed button is cut from x = 32.
                const int frame = line.hoverState - 1;
                painter.drawImage(line.deleteRect.ToQRect(), *m_deleteImage,
                                  QRect(w * frame, 0, w, m_deleteImage->height()));
            }
        }
        DrawTextPlain(painter, font, CUserNameList::TextRect(line),
                      TextFlagsFromDt(DT_LEFT | DT_TOP), QString::fromStdString(line.account),
                      m_text);
    }
}

bool CUserNameDlg::event(QEvent* event) {
    // Losing the focus hides the list; the time tells the login window's drop-list button that
    // this click closed it.
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        m_hideTimeMs = m_nowMs();
        hide();
    }
    return CSkinWindow<QDialog>::event(event);
}
