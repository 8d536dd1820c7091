// The network adapter's hardware address as the lobby sends it at login, at sign-up and for the
// machine binding: "%02X-%02X-%02X-%02X-%02X-%02X" of the first adapter that is not the
// loopback. Any thread.
#pragma once

#include <string>

// The address text, or "" when the machine has no such adapter. Logs what it found.
std::string GetMacAdress();
