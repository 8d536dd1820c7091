/*
 * Lays game classes out in a paged grid, paints the current page and posts the class id of a
 * released box. BuildControls must run before SetItems, because a box's rectangle takes its size
 * from m_boxImage. SetItems appends through the pager and then paginates; CBoxPage handles the
 * mouse and calls OnBoxReleased.
 */
#include "room/ClassShowWnd.h"

#include <QPainter>

#include "platform/WindowMessage.h"
#include "skin/PageDrawing.h"
#include "skin/SkinAssets.h"

namespace {

constexpr int kLeft = 41;
constexpr int kTop = 32;
constexpr int kGapX = 7;
constexpr int kGapY = 8;

constexpr ButtonPlace kButtons[] = {
    {CClassShowWnd::kPreviousPage, "btn_indexback.png", 20, 250},
    {CClassShowWnd::kNextPage, "btn_indexnext.png", 533, 250},
};

}  // namespace

CClassShowWnd::CClassShowWnd(QObject* roomPage, QWidget* parent)
    : CBoxPage<ClassBox>(kPerPage, parent), m_roomPage(roomPage) {}

// Slots fill row by row. With a 150 by 50 box, slot 4 is column 1, row 1: left 41 + 157 = 198, top
// 32 + 58 = 90.
Rect CClassShowWnd::BoxRect(int slot, QSize box) {
    const int left = kLeft + (box.width() + kGapX) * (slot % kColumns);
    const int top = kTop + (box.height() + kGapY) * (slot / kColumns);
    return Rect{left, top, left + box.width(), top + box.height()};
}

void CClassShowWnd::BuildControls(const std::string& skinDir) {
    m_skinFolder = skinDir;
    LoadBackground(skinDir + "bkg.png");
    move(0, 0);
    m_badges = SkinLoadImage(skinDir + "class_type.png");
    m_boxImage = SkinLoadImage(skinDir + "box.png");
    m_btnGroup = MakeButtons(this, this, skinDir, kButtons);
}

void CClassShowWnd::ReloadSkin(const std::string& skinDir) {
    m_skinFolder = skinDir;
    ReloadIfLoaded(m_background, skinDir + "bkg.png");
    ReloadIfLoaded(m_badges, skinDir + "class_type.png");
    ReloadIfLoaded(m_boxImage, skinDir + "box.png");
    if (m_btnGroup) ReloadButtonImages(*m_btnGroup, skinDir, kButtons);
    update();
}

// Neither repaints nor recounts the pages; the SetItems that follows does both, and the page shown
// is kept if it still exists.
void CClassShowWnd::ClearItems() { m_pager.Clear(); }

void CClassShowWnd::SetItems(std::vector<GameClassInfo> classes) {
    const QSize box = m_boxImage ? m_boxImage->size() : QSize(0, 0);
    for (GameClassInfo& cls : classes) {
        ClassBox item;
        item.classId = cls.id;
        item.className = std::move(cls.classname);
        item.badge = cls.type;
        item.picture = std::move(cls.image);
        // Taken before Append, so the slot is this box's own: the 13th box gets slot 0 of the
        // second page.
        item.rect = BoxRect(m_pager.NextSlot(), box);
        m_pager.Append(std::move(item));
    }
    Paginate();
}

void CClassShowWnd::OnBtnClick(int id) { TurnPage(id); }

void CClassShowWnd::OnBoxReleased(const ClassBox& box) {
    if (m_roomPage == nullptr) return;
    Platform::PostMsg(m_roomPage, WM_SHOWROOMLIST, static_cast<WPARAM>(box.classId), LPARAM{0});
}

void CClassShowWnd::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    DrawPageBackground(painter, this, m_background.get());
    const std::vector<ClassBox>& boxes = m_pager.Boxes();
    for (size_t i = m_pager.First(); i < m_pager.Last(); ++i) {
        const ClassBox& box = boxes[i];
        if (box.picture) DrawCentred(painter, *box.picture, box.rect);
        // Badge types count from 1 and frames from 0, so type 2 draws frame 1.
        if (box.badge != 0) DrawFrameAt(painter, m_badges.get(), 2, box.badge - 1, box.rect);
        // Drawn last to lie over picture and badge; mouse over and pressed look alike.
        if (box.state != BOX_NORMAL && m_boxImage) {
            painter.drawImage(QPoint(box.rect.left, box.rect.top), *m_boxImage);
        }
    }
    if (m_btnGroup) m_btnGroup->Draw(painter);
}
