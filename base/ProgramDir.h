// The program directory: the executable's folder with a trailing '/', or the folder named by
// LOBBY_HOME when it is set.
#pragma once

#include <string>

namespace Base {

std::string ProgramDir();

}  // namespace Base
