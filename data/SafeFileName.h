// Names from outside (accounts) that become one file or folder name on disk: UserSet\<name>.ini,
// mail\<name>\. Every byte that could make the name leave its folder or name another one is
// written as %XX: '/', '\', ':', NUL, '%' itself (so that two names never meet) and a leading
// '.'. Everything else, UTF-8 included, stays as it is. Free of shared state; any thread.
#pragma once

#include <string>
#include <string_view>

// The file name of a name; "" for an empty name (the caller has nothing to name).
std::string SafeFileName(std::string_view name);
