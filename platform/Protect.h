// Per-user protection of stored secrets (remembered password digests, the table password):
// libsodium's crypto_secretbox under a random 32-byte key of this user, kept in a file of mode
// 0600 in a folder of mode 0700 outside the program directory:
//   $LOBBY_PROTECT_DIR/protect.key when that variable is set (tests), else
//   $XDG_CONFIG_HOME/velmora/protect.key, else ~/.config/velmora/protect.key.
// The key is made on first use. A key file that is a link, belongs to another user, is readable
// or writable by group or others, or is not exactly 32 bytes is refused with a log line, and
// nothing can be protected: callers then store nothing secret.
//
// A protected value is the 24-byte nonce followed by the box (16-byte tag, then the text), and is
// stored as text in one of two forms. Every function may be called from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

enum class ProtectForm {
    Hex,     // upper-case hexadecimal; lower case is read too
    Base64,  // standard alphabet with '=' padding
};

enum class UnprotectResult {
    Opened,       // the text is in the output
    Malformed,    // not a protected value in that form (wrong alphabet, too short)
    NoKey,        // well formed, but this user has no usable key (logged)
    DoesNotOpen,  // well formed, but tampered with or protected under another key
};

// The stored form of plain; nullopt when there is no usable key.
std::optional<std::string> Protect(std::string_view plain, ProtectForm form);

// Opens a stored value. plain is set only when the result is Opened.
UnprotectResult Unprotect(std::string_view stored, ProtectForm form, std::string& plain);

// The key file's path by the rules above; "" when no folder can be named (no home).
std::string ProtectKeyPath();

}  // namespace Platform
