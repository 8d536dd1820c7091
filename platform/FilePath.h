// Where a path from data (skins, settings, game files) meets the filesystem: data paths use
// '\' and were written for a filesystem that ignores case.
#pragma once

#include <string>

namespace Platform {

// The file a data path names on disk: '\' becomes '/', and each part that does not exist as
// written is matched without regard to case. The converted path when nothing matches.
std::string FilePath(const std::string& path);

}  // namespace Platform
