// SkinSBState: the scroll state of one area whose window scroll bars are skinned (see
// SkinScrollBar.h), and the SkinSB_* operations that serve the scroll-bar calls of an attached
// area from it: Win32's scroll info (min, max with the page counted in, page, position, track
// position), the rule that shows or hides a bar, SIF_DISABLENOSCROLL and the arrow flags.
// Plain functions on the state; what they want of the window (a redraw, a new frame) goes to
// its host. User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

// Scroll-bar constants with their Win32 values, as scroll code is written with them.
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
enum : UINT {
    SIF_RANGE = 0x1,
    SIF_PAGE = 0x2,
    SIF_POS = 0x4,
    SIF_DISABLENOSCROLL = 0x8,
    SIF_TRACKPOS = 0x10,
    SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS,
};
enum : UINT {
    ESB_ENABLE_BOTH = 0,
    ESB_DISABLE_LTUP = 1,
    ESB_DISABLE_RTDN = 2,
    ESB_DISABLE_BOTH = 3
};
enum : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_ENDSCROLL = 8,
};
constexpr UINT WS_HSCROLL = 0x00100000;
constexpr UINT WS_VSCROLL = 0x00200000;

struct SCROLLINFO {
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;  // the last position the page can cover: Qt's maximum + page - 1
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// What the operations ask of the window they serve.
class ISkinSBHost {
  public:
    virtual ~ISkinSBHost() = default;
    virtual bool IsWindowVisible() const = 0;
    // The bars shown changed (the style bits): lay the frame out again.
    virtual void RecalcFrame() = 0;
    // Repaint one bar (SB_HORZ or SB_VERT).
    virtual void RedrawBar(int bar) = 0;
};

// Parts of a bar; 0x10 is added for the vertical bar.
enum : int {
    SBPART_NONE = 0,
    SBPART_FIRST_ARROW = 1,
    SBPART_SECOND_ARROW = 2,
    SBPART_THUMB = 3,
    SBPART_TRACK_BEFORE = 4,
    SBPART_TRACK_AFTER = 5,
    SBPART_VERTICAL = 0x10,
};

struct SkinSBState {
    ISkinSBHost* host = nullptr;  // not owned; null in tests of the operations alone
    int arrowFlags = 0;           // bits 0-1 the horizontal bar's ESB flags, bits 2-3 the vertical
    UINT style = 0;               // WS_HSCROLL / WS_VSCROLL as the bar logic last set them
    SCROLLINFO horz;
    SCROLLINFO vert;
    bool leftScrollBar = false;  // the vertical bar stands on the left
    bool trackingLeave = false;
    bool tracking = false;  // the left button went down on a part and is still down
    bool richEdit = false;  // a text view: thumb drags report SB_THUMBPOSITION
    int pressedPart = 0;
    int trackPos = 0;     // where the dragged thumb stands, in positions
    int dragOffset = 0;   // cursor minus thumb start at the press
    int repeatCode = -1;  // the scroll code a held part repeats; -1 none
    int hotPart = 0;

    SCROLLINFO& Info(int bar) { return bar == SB_VERT ? vert : horz; }
    const SCROLLINFO& Info(int bar) const { return bar == SB_VERT ? vert : horz; }
    static UINT StyleBit(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }
    bool HasBar(int bar) const { return (style & StyleBit(bar)) != 0; }
    int ArrowFlags(int bar) const { return (arrowFlags >> (bar == SB_VERT ? 2 : 0)) & 3; }
};

// Win32's MulDiv in 64 bits: a * b / c rounded half away from zero; -1 for c = 0.
int MulDiv(int64_t a, int64_t b, int64_t c);

// A bar's thumb for a track of trackLength pixels: length at least 10; offset from the track's
// start. No thumb (the bar is inert) unless the page is above 0 and min < max. A divisor of 0
// (a page as long as the range) gives offset 0.
struct SkinSBThumb {
    bool present = false;
    int length = 0;
    int offset = 0;
};
SkinSBThumb SkinSB_Thumb(const SCROLLINFO& info, int trackLength);
// Whether the bar has a usable range (a page above 0 and min < max).
bool SkinSB_Usable(const SCROLLINFO& info);
// The track position a thumb drag gives: p pixels from the track start, thumb range
// trackLength - thumbLength (0 gives min).
int SkinSB_DragPosition(const SCROLLINFO& info, int p, int thumbRange);

// The operations. bar is SB_HORZ, SB_VERT (SB_BOTH where stated); SB_CTL does nothing and
// answers 0.
int SkinSB_SetScrollInfo(SkinSBState& state, int bar, const SCROLLINFO& info, bool redraw);
// Copies what the mask asks for; true when it asked for anything.
bool SkinSB_GetScrollInfo(const SkinSBState& state, int bar, SCROLLINFO& info);
// Stores the position unclamped; the previous one.
int SkinSB_SetScrollPos(SkinSBState& state, int bar, int pos, bool redraw);
int SkinSB_GetScrollPos(const SkinSBState& state, int bar);
bool SkinSB_GetScrollRange(const SkinSBState& state, int bar, int* min, int* max);
// Stores the range unchecked; a range of 0..0 removes the bar.
bool SkinSB_SetScrollRange(SkinSBState& state, int bar, int min, int max, bool redraw);
bool SkinSB_ShowScrollBar(SkinSBState& state, int bar, bool show);
// flags 0 enables both arrows; others are added. True when anything changed.
bool SkinSB_EnableScrollBar(SkinSBState& state, int bars, UINT flags);
