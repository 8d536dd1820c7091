/*
 * Does Win32-style scroll arithmetic and bookkeeping on a plain SkinSBState, without touching a
 * widget. The setters first change the stored range, page, position, style bits or arrow flags and
 * then ask the host, if there is one, to repaint a bar or lay out a new frame. Thumb geometry and
 * drag positions are worked out from the same record on demand, so no derived value can go stale.
 * Of the setters, only SkinSB_SetScrollInfo limits the page and position it stores.
 */
#include "skin/SkinSBState.h"

#include <algorithm>
#include <cstdlib>

int MulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return -1;
    const int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    // Half the divisor is added to the magnitude, so both signs round alike: -5 * 1 / 2 gives (5 +
    // 1) / 2 = 3, hence -3.
    const int64_t magnitude = (std::llabs(product) + std::llabs(c) / 2) / std::llabs(c);
    const int64_t result = negative ? -magnitude : magnitude;
    // A quotient outside the int range saturates instead of wrapping.
    return static_cast<int>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}

bool SkinSB_Usable(const SCROLLINFO& info) { return info.nPage > 0 && info.nMin < info.nMax; }

SkinSBThumb SkinSB_Thumb(const SCROLLINFO& info, int trackLength) {
    SkinSBThumb thumb;
    if (!SkinSB_Usable(info)) return thumb;
    // Both ends count, so 0..99 spans 100 positions; 64 bits because the full int range does not
    // fit an int.
    const int64_t span = static_cast<int64_t>(info.nMax) - info.nMin + 1;
    thumb.present = true;
    // For 0..99 with page 20 on a 200 pixel track the length is 20 * 200 / 100 = 40. That leaves
    // 160 pixels of room for 80 steps, so position 40 puts the thumb at 80.
    thumb.length = std::max(10, MulDiv(info.nPage, trackLength, span));
    const int64_t divisor = span - std::max<int64_t>(info.nPage, 1);
    const int room = trackLength - thumb.length;
    // A page as long as the range leaves nothing to divide by: the thumb stays at the start.
    const int offset =
        divisor == 0 ? 0 : MulDiv(static_cast<int64_t>(info.nPos) - info.nMin, room, divisor);
    // The position may be stored unclamped, so the offset is limited here. On a track shorter than
    // the thumb, room is negative and the outer max gives 0.
    thumb.offset = std::max(0, std::min(offset, room));
    return thumb;
}

int SkinSB_DragPosition(const SCROLLINFO& info, int p, int thumbRange) {
    const int64_t span = static_cast<int64_t>(info.nMax) - info.nMin;
    // Up to this limit span + 1, and with it the step count, still fits an int.
    if (span > 2147483646 || thumbRange <= 0) return info.nMin;
    const int64_t steps = span - static_cast<int64_t>(info.nPage) + 1;
    // The inverse of the thumb offset: with 80 steps and a thumb range of 160, p = 80 gives
    // position 40. Only the upper end of p is capped here; the drag handler passes 0 or more.
    return static_cast<int>(info.nMin + MulDiv(std::min(p, thumbRange), steps, thumbRange));
}

namespace {

bool ValidBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

void Redraw(SkinSBState& state, int bar) {
    if (state.host != nullptr) state.host->RedrawBar(bar);
}

void RecalcFrame(SkinSBState& state) {
    if (state.host != nullptr) state.host->RecalcFrame();
}

// Sets or clears a bar's style bit; true when it changed.
bool SetStyleBit(SkinSBState& state, int bar, bool shown) {
    const UINT bit = SkinSBState::StyleBit(bar);
    const UINT style = shown ? (state.style | bit) : (state.style & ~bit);
    if (style == state.style) return false;
    state.style = style;
    return true;
}

}  // namespace

// Applies range, then page, then position, because each is limited by the ones before it. A
// changed range or page rechecks what follows even if the mask leaves it out. Returns the
// resulting position, or 0 for a bad bar and for a hidden bar given no range.
int SkinSB_SetScrollInfo(SkinSBState& state, int bar, const SCROLLINFO& in, bool redraw) {
    if (!ValidBar(bar)) return 0;
    redraw = redraw && state.host != nullptr && state.host->IsWindowVisible();
    SCROLLINFO& info = state.Info(bar);
    const bool present = state.HasBar(bar);
    if ((in.fMask & SIF_RANGE) == 0 && !present) return 0;

    bool changed = false;
    bool checkPos = false;
    if ((in.fMask & SIF_RANGE) != 0) {
        const int max = std::max(in.nMax, in.nMin);
        if (info.nMin != in.nMin || info.nMax != max) {
            info.nMin = in.nMin;
            info.nMax = max;
            changed = checkPos = true;
        }
    }
    const int64_t span = static_cast<int64_t>(info.nMax) - info.nMin;
    if ((in.fMask & SIF_PAGE) != 0 || checkPos) {
        const UINT wanted = (in.fMask & SIF_PAGE) != 0 ? in.nPage : info.nPage;
        // The page cannot exceed the number of positions: 0..9 with a page of 50 stores 10.
        const UINT page = static_cast<UINT>(std::min<int64_t>(wanted, std::llabs(span) + 1));
        if (page != info.nPage) {
            info.nPage = page;
            changed = checkPos = true;
        }
    }
    if ((in.fMask & SIF_POS) != 0 || checkPos) {
        const int wanted = (in.fMask & SIF_POS) != 0 ? in.nPos : info.nPos;
        // The last position where a full page still fits: 99 - 19 = 80 for 0..99 with page 20.
        // Page 0 is handled apart because nPage - 1 is unsigned and would wrap.
        const int64_t last =
            info.nPage == 0 ? info.nMax : static_cast<int64_t>(info.nMax) - (info.nPage - 1);
        const int pos = static_cast<int>(
            std::clamp<int64_t>(wanted, info.nMin, std::max<int64_t>(info.nMin, last)));
        if (pos != info.nPos) {
            info.nPos = pos;
            changed = true;
        }
    }
    if ((in.fMask & SIF_TRACKPOS) != 0) info.nTrackPos = in.nTrackPos;

    bool show = present;
    if ((in.fMask & SIF_RANGE) != 0 && info.nMin == info.nMax) {
        show = false;
    } else if ((in.fMask & (SIF_RANGE | SIF_PAGE)) != 0) {
        // Shown only while the page is smaller than the number of positions: for 0..99 a page of
        // 99 shows the bar and a page of 100 hides it.
        show = span >= static_cast<int64_t>(info.nPage);
    }

    const bool disableNoScroll = (in.fMask & SIF_DISABLENOSCROLL) != 0;
    if (changed || disableNoScroll) {
        // With SIF_DISABLENOSCROLL a bar that is there stays; its arrows work only while there
        // is something to scroll.
        const bool kept = disableNoScroll && present;
        bool styleChanged = false;
        if (kept) {
            const int shift = bar == SB_VERT ? 2 : 0;
            const int flags =
                static_cast<int64_t>(info.nPage) <= span ? 0 : static_cast<int>(ESB_DISABLE_BOTH);
            state.arrowFlags = (state.arrowFlags & ~(3 << shift)) | (flags << shift);
        } else {
            styleChanged = SetStyleBit(state, bar, show);
            if (styleChanged) RecalcFrame(state);
        }
        if (styleChanged && !disableNoScroll) return info.nPos;
        if (!(kept || show) || !redraw) return info.nPos;
    } else if (!(present && redraw)) {
        return info.nPos;
    }
    // Only calls with redraw asked for and a visible window come this far, including those that
    // changed nothing.
    if (state.HasBar(bar)) {
        Redraw(state, bar);
    } else if (SkinSB_Usable(info)) {
        RecalcFrame(state);
    }
    return info.nPos;
}

bool SkinSB_GetScrollInfo(const SkinSBState& state, int bar, SCROLLINFO& out) {
    if (!ValidBar(bar)) return false;
    const SCROLLINFO& info = state.Info(bar);
    bool copied = false;
    if ((out.fMask & SIF_PAGE) != 0) {
        out.nPage = info.nPage;
        copied = true;
    }
    if ((out.fMask & SIF_POS) != 0) {
        out.nPos = info.nPos;
        copied = true;
    }
    if ((out.fMask & SIF_TRACKPOS) != 0) {
        out.nTrackPos = info.nTrackPos;
        copied = true;
    }
    if ((out.fMask & SIF_RANGE) != 0) {
        out.nMin = info.nMin;
        out.nMax = info.nMax;
        copied = true;
    }
    return copied;
}

int SkinSB_SetScrollPos(SkinSBState& state, int bar, int pos, bool redraw) {
    if (!ValidBar(bar)) return 0;
    SCROLLINFO& info = state.Info(bar);
    const int previous = info.nPos;
    info.nPos = pos;
    if (redraw) Redraw(state, bar);
    return previous;
}

int SkinSB_GetScrollPos(const SkinSBState& state, int bar) {
    return ValidBar(bar) ? state.Info(bar).nPos : 0;
}

bool SkinSB_GetScrollRange(const SkinSBState& state, int bar, int* min, int* max) {
    if (!ValidBar(bar) || min == nullptr || max == nullptr) return false;
    *min = state.Info(bar).nMin;
    *max = state.Info(bar).nMax;
    return true;
}

bool SkinSB_SetScrollRange(SkinSBState& state, int bar, int min, int max, bool redraw) {
    if (!ValidBar(bar)) return false;
    SCROLLINFO& info = state.Info(bar);
    info.nMin = min;
    info.nMax = max;
    // Page and position keep their old values. A range other than 0..0 leaves the style bit alone,
    // so it does not bring back a hidden bar.
    if (min == 0 && max == 0 && SetStyleBit(state, bar, false)) RecalcFrame(state);
    if (redraw) Redraw(state, bar);
    return true;
}

bool SkinSB_ShowScrollBar(SkinSBState& state, int bar, bool show) {
    bool changed = false;
    if (bar == SB_HORZ || bar == SB_BOTH) changed |= SetStyleBit(state, SB_HORZ, show);
    if (bar == SB_VERT || bar == SB_BOTH) changed |= SetStyleBit(state, SB_VERT, show);
    if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH) return false;
    // One new frame serves both bars for SB_BOTH.
    if (changed) RecalcFrame(state);
    return true;
}

bool SkinSB_EnableScrollBar(SkinSBState& state, int bars, UINT flags) {
    bool changed = false;
    auto apply = [&](int bar) {
        const int shift = bar == SB_VERT ? 2 : 0;
        const int old = state.arrowFlags;
        if (flags == ESB_ENABLE_BOTH) {
            state.arrowFlags &= ~(3 << shift);
        } else {
            // Flags add up over calls: on the vertical bar ESB_DISABLE_LTUP and then
            // ESB_DISABLE_RTDN take arrowFlags from 0 to 4 to 12.
            state.arrowFlags |= static_cast<int>(flags & 3) << shift;
        }
        if (state.arrowFlags != old) {
            changed = true;
            if (state.HasBar(bar)) Redraw(state, bar);
        }
    };
    if (bars == SB_HORZ || bars == SB_BOTH) apply(SB_HORZ);
    if (bars == SB_VERT || bars == SB_BOTH) apply(SB_VERT);
    return changed;
}
