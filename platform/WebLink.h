// Opening a link in the user's browser. Only http and https addresses ever leave the program:
// links come from skins, catalogues and servers, and must never name a program or a file.
#pragma once

#include <string>
#include <string_view>

namespace Platform {

// True for an absolute http:// or https:// address with a host (scheme compared without
// regard to case; leading and trailing blanks are not allowed).
bool IsWebUrl(std::string_view url);

// Opens a web address in the browser; false, and nothing started, for any other text.
// User-interface thread.
bool OpenWebUrl(const std::string& url);

}  // namespace Platform
