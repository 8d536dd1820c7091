// Where the pipe of a channel name lives: the pipe name "\\.\pipe\quindle.<name>" maps to the
// socket file "quindle.<name>" in a private runtime folder of the user.
#pragma once

#include <string>
#include <string_view>

namespace IPC {

// "\\.\pipe\quindle.<name>".
std::string PipeName(std::string_view name);
// The user's private folder for the sockets, with a trailing '/': $XDG_RUNTIME_DIR when it is a
// folder of this user that no one else may enter, else "<temporary folder>/quindle-<uid>/",
// created with mode 0700. "" (and a log line) when no such folder can be had.
std::string RuntimeFolder();
// The socket file of a channel name; "" when the name is empty, holds '/' or NUL, or the path
// is too long for a local socket address.
std::string SocketPath(std::string_view name);

}  // namespace IPC
