// ICheckGroup: the skinned check boxes of one window, by id, each a box frame from one shared
// 4 x 2 image (columns normal, hover, pressed, disabled; second row checked) with its label
// beside it. The window forwards its mouse events and paints the group, and receives each
// toggle through ICheckGroupCallback. No radio logic. User-interface thread.
#pragma once

#include <QFont>
#include <string>

#include "util/Color.h"
#include "util/Rect.h"

class QPainter;
class QWidget;

class ICheckGroupCallback {
  public:
    virtual ~ICheckGroupCallback() = default;
    // Once per completed toggle. May call SetCheck on other items, must not destroy the group.
    virtual void OnCheck(int id, bool checked) = 0;
};

// Item states: state / 4 is the check (and the image row), state % 4 the column.
enum CheckState {
    CHECK_NORMAL = 0,
    CHECK_HOVER = 1,
    CHECK_PRESSED = 2,
    CHECK_DISABLED = 3,
    CHECK_CHECKED = 4,
    CHECK_CHECKED_HOVER = 5,
    CHECK_CHECKED_PRESSED = 6,
    CHECK_CHECKED_DISABLED = 7,
};

class ICheckGroup {
  public:
    virtual ~ICheckGroup() = default;
    // parent receives the repaints (may be null); imagePath is a full path; font is not owned
    // (null: the default font).
    virtual void Init(QWidget* parent, ICheckGroupCallback* callback, const std::string& imagePath,
                      COLORREF labelColour, const QFont* font) = 0;
    // Reloads the image only when one is loaded; sets the colour in any case.
    virtual void SetSkin(const std::string& imagePath, COLORREF labelColour) = 0;
    // label is UTF-8; rect is the whole clickable area of box and label.
    virtual void AddItem(int id, const std::string& label, Rect rect, bool checked,
                         bool visible) = 0;
    virtual bool OnMouseMove(int x, int y) = 0;
    virtual bool OnLButtonDown(int x, int y) = 0;
    virtual void OnLButtonUp(int x, int y) = 0;
    virtual void Draw(QPainter& painter) = 0;
    virtual void ShowItemAt(int id, bool visible, int x, int y) = 0;
    virtual void MoveItem(int id, int x, int y) = 0;
    virtual void ShowItem(int id, bool visible) = 0;
    virtual void SetItemText(int id, const std::string& label) = 0;
    // Sets or clears the check without calling back; setting a disabled item's check also
    // enables it.
    virtual void SetCheck(int id, bool checked) = 0;
    virtual void EnableItem(int id, bool enable) = 0;
    virtual bool IsChecked(int id) = 0;
    virtual bool IsItemVisible(int id) = 0;
    virtual bool IsItemEnabled(int id) = 0;
    virtual Rect GetItemRect(int id) = 0;
};
