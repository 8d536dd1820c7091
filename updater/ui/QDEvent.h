// QDEvent: one input event of the updater's widget tree, made by the host window from a Qt
// event (or by the root for enter and leave) and routed by the root to a widget.
#pragma once

enum QDEventType : int {
    QDEVT_BUTTON_DOWN = 1,  // a button press or double click
    QDEVT_DRAG = 2,         // a move while a widget holds the press
    QDEVT_BUTTON_UP = 3,
    QDEVT_MOVE = 4,   // any other move
    QDEVT_ENTER = 5,  // made by the root when the hovered widget changes
    QDEVT_LEAVE = 6,  // ... or when the mouse leaves the window
    QDEVT_KEY_DOWN = 7,
    QDEVT_KEY_UP = 8,
    QDEVT_WHEEL = 9,
};

// Flag bits of mouse, wheel and key events.
enum : int {
    QDEVF_SHIFT = 0x01,
    QDEVF_CTRL = 0x02,
    QDEVF_ALT = 0x04,
    QDEVF_LBUTTON = 0x08,
    QDEVF_MBUTTON = 0x10,
    QDEVF_RBUTTON = 0x20,
    // A double click carries both; the root keeps the first only for the widget that took the
    // first press of it.
    QDEVF_DBLCLK_SAME = 0x10000,
    QDEVF_DBLCLK = 0x20000,
};

struct QDEvent {
    int type = 0;
    unsigned time = 0;  // milliseconds, as the event's timestamp
    int flags = 0;
    // Mouse events: the position in the receiving widget's coordinates. Wheel: screen.
    int x = 0;
    int y = 0;
    // Key events: the virtual-key code (13 Enter, 32 Space, letters and digits as ASCII).
    int keyCode = 0;
    int repeat = 0;
    int keyFlags = 0;
    // Wheel events: the signed delta, 120 per notch.
    int delta = 0;

    // The same event at another position.
    QDEvent At(int newX, int newY) const {
        QDEvent moved = *this;
        moved.x = newX;
        moved.y = newY;
        return moved;
    }
};
