// The program directory: the executable's folder with a trailing '/', or the folder named by
// LOBBY_HOME when it is set.
#pragma once

#include <string>

namespace Base {

std::string ProgramDir();
// The same with another variable in place of LOBBY_HOME (the updater's REFRESHKIT_HOME).
std::string ProgramDir(const char* homeVariable);

}  // namespace Base
