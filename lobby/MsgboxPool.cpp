/*
 * Puts each question into a box picked by Target, or, for a slot, into the box that still shows
 * the slot's last question. Both ways meet in Ask, which shows the box, moves it off a box it
 * covers and stamps it with the next serial. That serial gives the order of age for replacing
 * boxes and also ties an entry of m_slots to its box. AddBox has to run first, because an empty
 * pool only logs the question.
 */
#include "lobby/MsgboxPool.h"

#include <QScreen>

#include "base/LogThread.h"
#include "skin/Msgbox.h"

CMsgboxPool::CMsgboxPool(Platform::IMsgReceiver* owner) : m_owner(owner) {}

CMsgboxPool::~CMsgboxPool() = default;

// The pool owns the box, and the pointer returned stays good until Clear or the pool's end.
// References to an Entry do not: growing the vector may move the entries.
CMsgbox* CMsgboxPool::AddBox(const std::string& skinDir) {
    m_skinDir = skinDir;
    // A top-level box of its own: no owner window, it centres on the owner when shown.
    auto box = std::make_unique<CMsgbox>(m_owner);
    box->Init(skinDir);
    m_boxes.push_back(Entry{std::move(box)});
    return m_boxes.back().box.get();
}

void CMsgboxPool::SetSkin(const std::string& skinDir) {
    m_skinDir = skinDir;
    for (const Entry& entry : m_boxes) entry.box->SetSkin(skinDir);
}

// m_serial runs on and m_slots stays. New boxes start at serial 0, which no slot ever holds, so an
// old slot cannot match one of them.
void CMsgboxPool::Clear() { m_boxes.clear(); }

CMsgbox* CMsgboxPool::Box(int index) const {
    return index >= 0 && index < Count() ? m_boxes[static_cast<size_t>(index)].box.get() : nullptr;
}

// The reference returned holds only until the next box is added, so it is used at once.
CMsgboxPool::Entry& CMsgboxPool::Target() {
    for (Entry& entry : m_boxes) {
        if (!entry.box->isVisible()) return entry;
    }
    if (Count() < kMaxBoxes) {
        AddBox(m_skinDir);
        return m_boxes.back();
    }
    Entry* oldest = nullptr;
    Entry* oldestNotice = nullptr;
    for (Entry& entry : m_boxes) {
        if (oldest == nullptr || entry.shownAt < oldest->shownAt) oldest = &entry;
        if (entry.buttons == MsgBoxButtons::Ok &&
            (oldestNotice == nullptr || entry.shownAt < oldestNotice->shownAt)) {
            oldestNotice = &entry;
        }
    }
    // Here the pool holds at least kMaxBoxes boxes, so oldest is set.
    return oldestNotice != nullptr ? *oldestNotice : *oldest;
}

uint64_t CMsgboxPool::Ask(Entry& target, MsgBoxCode code, int face, MsgBoxButtons buttons,
                          const std::string& text, int param, const std::string& extra) {
    // A box that refuses the question keeps its old serial and buttons, so its age and its slot
    // stay true. Showing comes before StepAside, which needs the position the box took on the
    // screen.
    if (!target.box->ShowMessage(code, param, extra, face, buttons, text)) return 0;
    StepAside(target);
    target.shownAt = ++m_serial;
    target.buttons = buttons;
    return m_serial;
}

void CMsgboxPool::ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons,
                             const std::string& text, int param, const std::string& extra) {
    if (m_boxes.empty()) {
        LogFormat(LOG_WARN, "CMsgboxPool::ShowMsgBox code %d: no message box yet",
                  static_cast<int>(code));
        return;
    }
    Ask(Target(), code, face, buttons, text, param, extra);
}

// The distance is the sum of both offsets: 12 right and 11 down make 23 and count as covering,
// while one full step of 24 each way makes 48 and is clear.
void CMsgboxPool::StepAside(const Entry& shown) {
    CMsgbox* box = shown.box.get();
    // Boxes are centred on the same window: a second one would lie exactly over the first,
    // which then seems gone while it still waits for its answer.
    auto covers = [&](QPoint at) {
        for (const Entry& other : m_boxes) {
            if (&other != &shown && other.box->isVisible() &&
                (other.box->pos() - at).manhattanLength() < kCascade) {
                return true;
            }
        }
        return false;
    };
    const QPoint placed = box->pos();
    if (!covers(placed)) return;
    const QScreen* screen = box->screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    // Down and right first; up and left where the screen ends.
    for (int step = 1; step <= kMaxBoxes; ++step) {
        // The offsets tried are +24, -24, +48, -48 and so on. When no place is both free and
        // inside the screen, the box stays where it was.
        for (const int way : {1, -1}) {
            const QPoint at = placed + QPoint(kCascade, kCascade) * (way * step);
            if (!area.isEmpty() && !area.contains(QRect(at, box->frameGeometry().size()))) continue;
            if (!covers(at)) {
                box->move(at);
                return;
            }
        }
    }
}

// A box that has since taken another question carries a newer serial, so the slot no longer finds
// it and cannot replace or close a question that is not its own.
CMsgboxPool::Entry* CMsgboxPool::SlotBox(int slot) {
    const auto found = m_slots.find(slot);
    if (found == m_slots.end()) return nullptr;
    for (Entry& entry : m_boxes) {
        if (entry.shownAt == found->second && entry.box->isVisible()) return &entry;
    }
    return nullptr;
}

void CMsgboxPool::ShowSlotMsgBox(int slot, MsgBoxCode code, int face, MsgBoxButtons buttons,
                                 const std::string& text) {
    if (m_boxes.empty()) {
        LogFormat(LOG_WARN, "CMsgboxPool::ShowSlotMsgBox code %d: no message box yet",
                  static_cast<int>(code));
        return;
    }
    Entry* shown = SlotBox(slot);
    const uint64_t serial =
        Ask(shown != nullptr ? *shown : Target(), code, face, buttons, text, 0, {});
    // After a refusal the slot keeps its earlier serial and still finds the earlier question if
    // that is on the screen.
    if (serial != 0) m_slots[slot] = serial;
}

void CMsgboxPool::CloseSlotMsgBox(int slot) {
    if (Entry* shown = SlotBox(slot)) shown->box->hide();
    m_slots.erase(slot);
}
