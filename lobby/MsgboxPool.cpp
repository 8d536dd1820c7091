#include "lobby/MsgboxPool.h"

#include "base/LogThread.h"
#include "skin/Msgbox.h"

CMsgboxPool::CMsgboxPool(Platform::IMsgReceiver* owner) : m_owner(owner) {}

CMsgboxPool::~CMsgboxPool() = default;

CMsgbox* CMsgboxPool::AddBox(const std::string& skinDir) {
    m_skinDir = skinDir;
    // A top-level box of its own: no owner window, it centres on the owner when shown.
    auto box = std::make_unique<CMsgbox>(m_owner);
    box->Init(skinDir);
    m_boxes.push_back(std::move(box));
    return m_boxes.back().get();
}

void CMsgboxPool::SetSkin(const std::string& skinDir) {
    m_skinDir = skinDir;
    for (const auto& box : m_boxes) box->SetSkin(skinDir);
}

void CMsgboxPool::Clear() { m_boxes.clear(); }

CMsgbox* CMsgboxPool::Box(int index) const {
    return index >= 0 && index < Count() ? m_boxes[static_cast<size_t>(index)].get() : nullptr;
}

void CMsgboxPool::ShowMsgBox(int code, int face, int buttons, const std::string& text, int param,
                             const std::string& extra) {
    if (m_boxes.empty()) {
        LogFormat(LOG_WARN, "CMsgboxPool::ShowMsgBox code %d: no message box yet", code);
        return;
    }
    CMsgbox* target = nullptr;
    for (const auto& box : m_boxes) {
        if (!box->isVisible()) {
            target = box.get();
            break;
        }
    }
    if (target == nullptr) target = AddBox(m_skinDir);
    target->ShowMessage(code, param, extra, face, buttons, text);
}
