// IBtnGroup: the skinned push buttons of one window, by id, each drawn from a strip of four
// frames (normal, hover, pressed, disabled); the window forwards its mouse events and paints
// the group, and receives completed clicks through IBtnGroupCallback. User-interface thread.
#pragma once

#include <QSize>
#include <span>
#include <string>

#include "util/Color.h"
#include "util/Rect.h"

class QPainter;
class QWidget;

// Implemented by every window that owns a button group.
class IBtnGroupCallback {
  public:
    virtual ~IBtnGroupCallback() = default;
    // Once per release over a pressed, visible, enabled button. May change any button of the
    // group, but must not destroy the group.
    virtual void OnBtnClick(int id) = 0;
};

// Button states, also the index of the frame drawn.
enum BtnState { BTN_NORMAL = 0, BTN_HOVER = 1, BTN_PRESSED = 2, BTN_DISABLED = 3 };

class IBtnGroup {
  public:
    virtual ~IBtnGroup() = default;
    // Called once, right after construction. parent receives the repaints (may be null).
    virtual void Init(QWidget* parent, IBtnGroupCallback* callback, COLORREF numberColour,
                      bool showZeroBadge) = 0;
    // Adds (or replaces) button id from the strip at full path strip, at (x, y), one frame in
    // size. Nothing is added when the strip cannot be loaded.
    virtual void AddButton(int id, const std::string& strip, int x, int y, bool visible,
                           int state) = 0;
    // New strip for a button, keeping its rectangle; drops the badge.
    virtual void SetButtonImage(int id, const std::string& strip) = 0;
    // As AddButton, with a badge image at (x + badgeDx, y + badgeDy) showing number.
    virtual void AddBadgeButton(int id, const std::string& strip, const std::string& badge, int x,
                                int y, int badgeDx, int badgeDy, bool visible, int state,
                                int number) = 0;
    virtual void SetButtonImages(int id, const std::string& strip, const std::string& badge) = 0;
    // Mouse events with the point in the parent's client coordinates. Move and down return
    // true when the point lies on a visible button (down: disabled ones included).
    virtual bool OnMouseMove(int x, int y) = 0;
    virtual bool OnLButtonDown(int x, int y) = 0;
    virtual void OnLButtonUp(int x, int y) = 0;
    // Draws every visible button (normally into the window's off-screen picture).
    virtual void Draw(QPainter& painter) = 0;
    virtual void OnMouseLeave() = 0;
    virtual void ShowButtonAt(int id, bool visible, int x, int y) = 0;
    virtual void MoveButton(int id, int x, int y) = 0;
    virtual void ShowButton(int id, bool visible) = 0;
    // 3 disables a button, 0 enables it.
    virtual void SetButtonState(int id, int state) = 0;
    virtual void SetButtonNumber(int id, int number) = 0;
    virtual bool IsButtonVisible(int id) = 0;
    virtual Rect GetButtonRect(int id) = 0;
    virtual int GetButtonState(int id) = 0;
    virtual int GetButtonNumber(int id) = 0;
    // One frame's size; zero without a strip.
    virtual QSize GetButtonSize(int id) = 0;
    // The first visible, enabled button under the point (ascending ids), now hovered; 0 none.
    virtual int HitTest(int x, int y) = 0;
};

// One button of a window's fixed table: its strip relative to the skin folder and its place.
struct ButtonPlace {
    int id;
    const char* strip;
    int x, y;
    bool visible = true;
};
// Adds the table's buttons in its order, in the normal state.
void AddButtons(IBtnGroup& group, const std::string& skinFolder,
                std::span<const ButtonPlace> table);
// A skin switch: each button of the table takes its strip from the new folder.
void ReloadButtonImages(IBtnGroup& group, const std::string& skinFolder,
                        std::span<const ButtonPlace> table);
