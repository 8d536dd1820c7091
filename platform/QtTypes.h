// Conversions between the shared value types of WinTypes.h and their Qt counterparts.
#pragma once

#include <QColor>
#include <QRect>

#include "platform/WinTypes.h"

namespace Platform {

inline QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
inline RECT ToRect(const QRect& r) {
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace Platform
