#include "skin/ScrollModel.h"

#include <algorithm>

bool CScrollModel::SetContent(int contentLength, int contentOffset, int visibleLength) {
    m_content = contentLength;
    m_offset = contentOffset;
    m_visible = visibleLength;
    m_shown = visibleLength < contentLength && contentLength > 0;
    if (!m_shown) return false;
    m_track = visibleLength - 2 * m_arrow;
    m_thumbLength =
        static_cast<int>(static_cast<long long>(m_track) * visibleLength / contentLength);
    m_scale = static_cast<float>(m_track) / static_cast<float>(contentLength);
    PlaceThumb();
    return true;
}

void CScrollModel::PlaceThumb() {
    m_thumbPos = m_arrow + static_cast<int>(static_cast<long long>(m_track) * m_offset / m_content);
    ClampThumb();
}

void CScrollModel::ClampThumb() {
    // Not more than the far end, then not less than the first arrow: a bar too short for its
    // arrows keeps the thumb at the first one.
    m_thumbPos = std::min(m_thumbPos, m_visible - m_arrow - m_thumbLength);
    m_thumbPos = std::max(m_thumbPos, m_arrow);
}

CScrollModel::Part CScrollModel::HitTest(int along) const {
    if (!m_shown || along < 0 || along >= m_visible) return PART_NONE;
    if (along < m_arrow) return PART_FIRST_ARROW;
    if (along < m_thumbPos) return PART_TRACK_BEFORE;
    if (along >= m_visible - m_arrow) return PART_SECOND_ARROW;
    if (along >= m_thumbPos + m_thumbLength) return PART_TRACK_AFTER;
    return PART_THUMB;
}

std::optional<int> CScrollModel::StepBy(long long units) {
    if (!m_shown) return std::nullopt;
    const long long last = static_cast<long long>(m_content) - m_visible;
    m_offset = static_cast<int>(std::clamp(m_offset + units, 0LL, last));
    PlaceThumb();
    return m_offset;
}

std::optional<int> CScrollModel::DragBy(int pixels) {
    if (!m_shown) return std::nullopt;
    m_thumbPos += pixels;
    ClampThumb();
    // A track without room (a bar shorter than its arrows) has no scale to divide by.
    m_offset =
        m_scale > 0.0f ? static_cast<int>(static_cast<float>(m_thumbPos - m_arrow) / m_scale) : 0;
    return m_offset;
}
