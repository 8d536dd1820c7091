// CMsgboxPool: the lobby's skinned message boxes. A question goes to the first box that is not
// shown; when every box shows a question, a new box joins the pool, so that no question on
// screen is ever replaced before it is answered. The boxes answer their owner (the main window).
// User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lobby/MsgBoxTarget.h"
#include "platform/WindowMessage.h"

class CMsgbox;

class CMsgboxPool : public IMsgBoxTarget {
  public:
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
    void ShowMsgBox(int code, int face, int buttons, const std::string& text, int param,
                    const std::string& extra) override;

  private:
    Platform::IMsgReceiver* m_owner;
    std::string m_skinDir;
    std::vector<std::unique_ptr<CMsgbox>> m_boxes;
};
