/*
 * Keeps a window's picture buttons by id, turns mouse positions into button states and reports a
 * click through the callback given to Init. A state change marks the button's rectangle for
 * repainting on the parent, and a later Draw paints the frame for that state with any badge and
 * number. Init ties the group to its parent: it enters the group in a table shared by all groups
 * and watches the parent for being hidden, which drops the decoded pictures.
 * DecodeShownButtonPictures uses that table to decode a window's pictures ahead of its first
 * paint.
 */
#include "skin/BtnGoup.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <functional>
#include <unordered_map>

#include "skin/BtnGoupPictures.h"
#include "skin/SkinGeometry.h"
#include "util/Color.h"
#include "util/Font.h"

namespace {

// Calls its function when the widget it watches is hidden by the program; a window minimised by
// the window system keeps its pictures.
class CHideWatch : public QObject {
  public:
    explicit CHideWatch(std::function<void()> hidden) : m_hidden(std::move(hidden)) {}
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Hide && !event->spontaneous()) m_hidden();
        // False passes the event on, so the parent still handles its own hiding.
        return false;
    }

  private:
    std::function<void()> m_hidden;
};

// The groups by their parent window, each with what decodes its shown buttons' pictures, for
// DecodeShownButtonPictures.
struct GroupEntry {
    const CBtnGoup* group;
    std::function<void()> decodeShown;
};
// A multimap, since several groups may share one parent window.
std::unordered_multimap<const QWidget*, GroupEntry>& Groups() {
    static std::unordered_multimap<const QWidget*, GroupEntry> groups;
    return groups;
}

// Matches the group as well as the parent, so other groups on the same window stay listed. It
// returns right after the erase, which makes the iterator invalid.
void Unregister(const CBtnGoup* group, const QWidget* parent) {
    auto [from, to] = Groups().equal_range(parent);
    for (auto it = from; it != to; ++it) {
        if (it->second.group == group) {
            Groups().erase(it);
            return;
        }
    }
}

}  // namespace

CBtnGoup::CBtnGoup() = default;

CBtnGoup::~CBtnGoup() {
    // The table's entry holds a function that captures this group, so it must go before the group
    // does.
    if (m_parent != nullptr) Unregister(this, m_parent);
}

void CBtnGoup::Init(QWidget* parent, IBtnGroupCallback* callback, COLORREF numberColour,
                    bool showZeroBadge) {
    // A repeated Init must take the old entry out while m_parent still holds the key it was stored
    // under. Resetting the watch also ends its filtering of the old parent, as Qt removes a
    // destroyed filter object.
    if (m_parent != nullptr) Unregister(this, m_parent);
    m_parent = parent;
    m_hideWatch.reset();
    if (parent != nullptr) {
        // What Draw would draw: the visible buttons' strips, and the badges that show.
        auto decodeShown = [this] {
            for (const auto& [id, item] : m_buttons) {
                if (!item.Live()) continue;
                // Called for the decoding alone; the picture itself is not used here.
                item.strip.Frame(item.state);
                if (item.number > 0 || m_showZeroBadge) item.badge.get();
            }
        };
        Groups().emplace(parent, GroupEntry{this, decodeShown});
        m_hideWatch = std::make_unique<CHideWatch>([this] { DropPictures(); });
        parent->installEventFilter(m_hideWatch.get());
    }
    m_callback = callback;
    m_numberColour = numberColour;
    m_showZeroBadge = showZeroBadge;
    const QFont* font = GetFont("宋体,12,0");
    m_numberFont = font != nullptr ? *font : QFont();
}

void CBtnGoup::AddButton(int id, const std::string& strip, int x, int y, bool visible, int state) {
    AddBadgeButton(id, strip, std::string(), x, y, 0, 0, visible, state, 0);
}

void CBtnGoup::AddBadgeButton(int id, const std::string& strip, const std::string& badge, int x,
                              int y, int badgeDx, int badgeDy, bool visible, int state,
                              int number) {
    BtnItem item;
    // A strip that does not load adds nothing and leaves a button already stored under this id as
    // it was. On success such a button is replaced whole, with its state and number.
    if (!item.strip.Load(strip)) return;
    const QSize frame = item.strip.FrameSize();
    item.rect = Rect{x, y, x + frame.width(), y + frame.height()};
    if (!badge.empty()) item.badge.Load(badge);
    item.visible = visible;
    item.badgeDx = badgeDx;
    item.badgeDy = badgeDy;
    item.state = state;
    item.number = number;
    m_buttons[id] = std::move(item);
}

// Also takes the button's badge away; SetButtonImages is the one that sets a new badge. The
// rectangle keeps the size of the strip the button was added with.
void CBtnGoup::SetButtonImage(int id, const std::string& strip) {
    BtnItem* item = Find(id);
    if (item == nullptr) return;
    item->badge.reset();
    item->strip.Load(strip);
}

void CBtnGoup::SetButtonImages(int id, const std::string& strip, const std::string& badge) {
    BtnItem* item = Find(id);
    if (item == nullptr) return;
    item->badge.reset();
    // The badge is loaded just when the strip was, so after a failed strip the button has no badge
    // either.
    if (item->strip.Load(strip)) item->badge.Load(badge);
}

// Walks on after a hit, so that the button the pointer has left returns to normal. A pressed
// button that is left loses its press, and coming back gives hover, so a release there does not
// click. A disabled button keeps its state but still counts as being under the pointer.
bool CBtnGoup::OnMouseMove(int x, int y) {
    bool over = false;
    for (auto& [id, item] : m_buttons) {
        if (!item.Live()) continue;
        if (PtInRect(item.rect, x, y)) {
            over = true;
            if (item.state == BTN_NORMAL) SetState(item, BTN_HOVER);
        } else if (item.state == BTN_HOVER || item.state == BTN_PRESSED) {
            SetState(item, BTN_NORMAL);
        }
    }
    return over;
}

bool CBtnGoup::OnLButtonDown(int x, int y) {
    bool over = false;
    for (auto& [id, item] : m_buttons) {
        if (!item.Live()) continue;
        if (PtInRect(item.rect, x, y)) {
            over = true;
            if (item.state == BTN_NORMAL || item.state == BTN_HOVER) SetState(item, BTN_PRESSED);
        } else if (item.state == BTN_HOVER || item.state == BTN_PRESSED) {
            SetState(item, BTN_NORMAL);
        }
    }
    return over;
}

// A click needs the press and the release on the same button. Where pressed buttons overlap, all
// go to hover but only the lowest id is reported.
void CBtnGoup::OnLButtonUp(int x, int y) {
    bool reported = false;
    for (auto& [id, item] : m_buttons) {
        if (!item.Live()) continue;
        if (PtInRect(item.rect, x, y)) {
            if (item.state == BTN_PRESSED) {
                // Set before the callback, so that a state the callback gives this button, such as
                // disabled, is not overwritten. The walk goes on afterwards, so the callback must
                // not destroy the group; adding buttons is fine, as a map insert keeps iterators
                // valid.
                SetState(item, BTN_HOVER);
                if (!reported && m_parent != nullptr && m_callback != nullptr) {
                    reported = true;
                    m_callback->OnBtnClick(id);
                }
            }
        } else if (item.state == BTN_HOVER || item.state == BTN_PRESSED) {
            SetState(item, BTN_NORMAL);
        }
    }
}

void CBtnGoup::OnMouseLeave() {
    for (auto& [id, item] : m_buttons) {
        if (!item.Live()) continue;
        if (item.state == BTN_HOVER || item.state == BTN_PRESSED) SetState(item, BTN_NORMAL);
    }
}

void CBtnGoup::Draw(QPainter& painter) {
    for (const auto& [id, item] : m_buttons) {
        if (!item.Live()) continue;
        // Frames by the header's size, as the rectangle was made: a body that does not decode
        // draws nothing.
        if (const QImage* frame = item.strip.Frame(item.state); frame != nullptr) {
            // Drawing into a rectangle scales the frame to it, which matters once SetButtonImage
            // has brought in a strip of another size.
            painter.drawImage(item.rect.ToQRect(), *frame);
        }
        if (item.number <= 0 && !m_showZeroBadge) continue;
        if (!item.badge) continue;  // no badge: an empty text rectangle, nothing shows
        const int left = item.rect.left + item.badgeDx;
        const int top = item.rect.top + item.badgeDy;
        painter.drawImage(QPoint(left, top), *item.badge);
        const QRect text(left + 1, top + (item.badge.height() - 12) / 2, item.badge.width(), 12);
        painter.save();
        painter.setFont(m_numberFont);
        painter.setPen(ToQColor(m_numberColour));
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, QString::number(item.number));
        painter.restore();
    }
}

void CBtnGoup::ShowButtonAt(int id, bool visible, int x, int y) {
    BtnItem* item = Find(id);
    if (item == nullptr) return;
    item->visible = visible;
    // Place marks both the old and the new rectangle, which covers showing as well as hiding.
    Place(*item, x, y);
}

void CBtnGoup::MoveButton(int id, int x, int y) {
    if (BtnItem* item = Find(id)) Place(*item, x, y);
}

void CBtnGoup::ShowButton(int id, bool visible) {
    BtnItem* item = Find(id);
    if (item == nullptr) return;
    item->visible = visible;
    Invalidate(item->rect);
}

void CBtnGoup::SetButtonState(int id, int state) {
    if (BtnItem* item = Find(id)) SetState(*item, state);
}

void CBtnGoup::SetButtonNumber(int id, int number) {
    BtnItem* item = Find(id);
    if (item == nullptr) return;
    item->number = number;
    Invalidate(item->rect);
}

// Gives the flag alone: a visible button without a strip is true here, though it is neither drawn
// nor hit.
bool CBtnGoup::IsButtonVisible(int id) {
    const BtnItem* item = Find(id);
    return item != nullptr && item->visible;
}

Rect CBtnGoup::GetButtonRect(int id) {
    const BtnItem* item = Find(id);
    return item != nullptr ? item->rect : Rect{};
}

int CBtnGoup::GetButtonState(int id) {
    const BtnItem* item = Find(id);
    return item != nullptr ? item->state : 0;
}

int CBtnGoup::GetButtonNumber(int id) {
    const BtnItem* item = Find(id);
    return item != nullptr ? item->number : 0;
}

// The size of the present strip's frame, which can differ from the rectangle after a change of
// image.
QSize CBtnGoup::GetButtonSize(int id) {
    const BtnItem* item = Find(id);
    if (item == nullptr || !item->strip) return QSize();
    return item->strip.FrameSize();
}

void CBtnGoup::DropPictures() {
    for (auto& [id, item] : m_buttons) {
        item.strip.Drop();
        item.badge.Drop();
    }
}

void DecodeShownButtonPictures(const QWidget* window) {
    auto [from, to] = Groups().equal_range(window);
    for (auto it = from; it != to; ++it) it->second.decodeShown();
}

int CBtnGoup::DecodedPictures() const {
    int decoded = 0;
    for (const auto& [id, item] : m_buttons) {
        // A strip counts once however many frames it has decoded: three frames and a decoded badge
        // make 2 here and 3 in DecodedFrames.
        decoded += (item.strip.DecodedFrames() > 0 ? 1 : 0) +
                   (item.badge && item.badge.IsDecoded() ? 1 : 0);
    }
    return decoded;
}

int CBtnGoup::DecodedFrames() const {
    int frames = 0;
    for (const auto& [id, item] : m_buttons) frames += item.strip.DecodedFrames();
    return frames;
}

// Unlike OnMouseMove, it passes over disabled buttons, stops at the lowest id hit and does not
// return other buttons to normal. Zero means no hit, so a button meant to be found here needs
// another id.
int CBtnGoup::HitTest(int x, int y) {
    for (auto& [id, item] : m_buttons) {
        if (!item.Live() || item.state == BTN_DISABLED || !PtInRect(item.rect, x, y)) continue;
        // A held button stays pressed, so that its release still clicks.
        if (item.state != BTN_PRESSED) item.state = BTN_HOVER;
        return id;
    }
    return 0;
}

CBtnGoup::BtnItem* CBtnGoup::Find(int id) {
    auto it = m_buttons.find(id);
    return it != m_buttons.end() ? &it->second : nullptr;
}

void CBtnGoup::Invalidate(const Rect& rect) {
    // update() only schedules a paint, so several changes in a row can end in one Draw.
    if (m_parent != nullptr) m_parent->update(rect.ToQRect());
}

void CBtnGoup::SetState(BtnItem& item, int state) {
    item.state = state;
    Invalidate(item.rect);
}

void CBtnGoup::Place(BtnItem& item, int x, int y) {
    Invalidate(item.rect);
    // The size is carried over from the old rectangle: {10, 5, 40, 25} placed at 50, 5 becomes
    // {50, 5, 80, 25}.
    item.rect = Rect{x, y, x + item.rect.Width(), y + item.rect.Height()};
    Invalidate(item.rect);
}

void AddButtons(IBtnGroup& group, const std::string& skinFolder,
                std::span<const ButtonPlace> table) {
    // Folder and strip name are joined as they stand, so one of them must bring the separator.
    for (const ButtonPlace& b : table)
        group.AddButton(b.id, skinFolder + b.strip, b.x, b.y, b.visible, BTN_NORMAL);
}

void ReloadButtonImages(IBtnGroup& group, const std::string& skinFolder,
                        std::span<const ButtonPlace> table) {
    // Positions, states and visibility survive, and ids the group does not hold are skipped.
    // Badges go, as SetButtonImage drops them.
    for (const ButtonPlace& b : table) group.SetButtonImage(b.id, skinFolder + b.strip);
}
