// What every kind of manifest entry of skingen shares: the error report and the path check.
#pragma once

#include <QDir>
#include <QString>
#include <cstdio>

namespace SkinGen {

inline bool Fail(const QString& text) {
    std::fprintf(stderr, "skingen: %s\n", text.toLocal8Bit().constData());
    return false;
}

// A relative path below the skin root: no absolute paths, no "..".
inline bool SafeRelative(const QString& path) {
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.startsWith('/')) return false;
    for (const QString& part : path.split('/')) {
        if (part == "..") return false;
    }
    return true;
}

}  // namespace SkinGen
