// CMsgboxPool: the lobby's skinned message boxes. A question goes to the first box that is not
// shown; when every box shows a question, a new box joins the pool, so that no question on
// screen is replaced before it is answered, up to kMaxBoxes boxes. With that many on screen the
// notice shown longest ago (a box with OK alone) takes the new question, or, when every box
// asks something, the box shown longest ago: a server that floods the lobby with notices
// cannot grow the pool without a bound. A box that would lie over another shown box steps
// aside by kCascade each way, so that no question hides another. The boxes answer their owner
// (the main window).
// User-interface thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lobby/MsgBoxTarget.h"
#include "platform/WindowMessage.h"

class CMsgbox;

class CMsgboxPool : public IMsgBoxTarget {
  public:
    static constexpr int kMaxBoxes = 8;
    static constexpr int kCascade = 24;  // pixels right and down from a box it would cover

    explicit CMsgboxPool(Platform::IMsgReceiver* owner);
    ~CMsgboxPool() override;

    // A new box, built from the skin folder (the lobby's "msgbox\"), which later boxes share.
    CMsgbox* AddBox(const std::string& skinDir);
    // A skin switch for every box.
    void SetSkin(const std::string& skinDir);
    // Deletes every box.
    void Clear();
    int Count() const { return static_cast<int>(m_boxes.size()); }
    CMsgbox* Box(int index) const;

    // Nothing while the pool is empty (before the main window made its first box).
    void ShowMsgBox(MsgBoxCode code, int face, MsgBoxButtons buttons, const std::string& text,
                    int param, const std::string& extra) override;
    void ShowSlotMsgBox(int slot, MsgBoxCode code, int face, MsgBoxButtons buttons,
                        const std::string& text) override;
    void CloseSlotMsgBox(int slot) override;

  private:
    struct Entry {
        std::unique_ptr<CMsgbox> box;
        uint64_t shownAt = 0;     // the serial of its last question; 0: never shown
        MsgBoxButtons buttons{};  // the buttons of that question
    };
    // The box that takes a question now.
    Entry& Target();
    // The question into that box; its serial, 0 when the box took none.
    uint64_t Ask(Entry& target, MsgBoxCode code, int face, MsgBoxButtons buttons,
                 const std::string& text, int param, const std::string& extra);
    // The box still showing the slot's last question; null when none does.
    Entry* SlotBox(int slot);
    // A box just shown over another shown box moves aside, inside the screen.
    void StepAside(const Entry& shown);

    Platform::IMsgReceiver* m_owner;
    std::string m_skinDir;
    std::vector<Entry> m_boxes;
    uint64_t m_serial = 0;
    std::map<int, uint64_t> m_slots;  // slot -> the serial of its last question
};
