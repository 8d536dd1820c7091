// CScrollModel: the geometry of one skinned scroll bar (CScrollWnd) along its axis: arrows,
// track and thumb from the content length, offset and visible length its owner gives, the hit
// test of a point, and the offsets that arrow, track and wheel steps or a thumb drag report.
// Plain arithmetic, no window; the widget around it draws and routes the mouse.
#pragma once

#include <optional>

class CScrollModel {
  public:
    // The parts of the bar, in the order a press tests them.
    enum Part {
        PART_NONE = 0,
        PART_FIRST_ARROW,   // up or left
        PART_TRACK_BEFORE,  // the track between the first arrow and the thumb
        PART_SECOND_ARROW,  // down or right
        PART_TRACK_AFTER,   // the track between the thumb and the second arrow
        PART_THUMB,
    };

    // The length of an arrow along the bar (one cell of the skin image).
    void SetArrowLength(int length) { m_arrow = length; }
    int ArrowLength() const { return m_arrow; }

    // The owner's geometry. False (and the bar has nothing to scroll) when the visible length
    // covers the content.
    bool SetContent(int contentLength, int contentOffset, int visibleLength);
    bool Shown() const { return m_shown; }

    // The part at a distance along the bar from its start.
    Part HitTest(int along) const;

    // Moves the offset by units of content (negative: up or left), clamped to
    // [0, content - visible], and places the thumb for it. The new offset; nothing when the bar
    // is not shown.
    std::optional<int> StepBy(long long units);
    // Moves the thumb by pixels, pinned between the arrows. The offset the thumb now stands
    // for, (thumb - arrow) / scale truncated; nothing when the bar is not shown.
    std::optional<int> DragBy(int pixels);

    int Track() const { return m_track; }
    int ThumbPos() const { return m_thumbPos; }
    int ThumbLength() const { return m_thumbLength; }
    float Scale() const { return m_scale; }
    int Offset() const { return m_offset; }
    int VisibleLength() const { return m_visible; }

  private:
    void PlaceThumb();
    void ClampThumb();

    int m_arrow = 0;
    int m_content = 0;
    int m_offset = 0;
    int m_visible = 0;
    int m_track = 0;
    int m_thumbLength = 0;
    int m_thumbPos = 0;
    float m_scale = 0.0f;
    bool m_shown = false;
};
