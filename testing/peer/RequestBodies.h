// The bodies the lobby sends, read by the local platform field by field from its own table of
// field lists (not the lobby's readers), so that a fault of the lobby's writers shows. A body
// must hold exactly its fields: a short body, a string longer than its field, a game block
// outside 0..8000 bytes or bytes left over make it malformed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Peer {

// The servers of the platform, as bits of the request table.
enum ServerBit { kAuthServer = 1, kLobbyServer = 2, kSignUpServer = 4, kGameServer = 8 };

// What a secret field is compared with before it is journalled as ok or bad.
enum class Secret {
    kNone,
    kLoginDigest,    // the account's digest
    kSafeDigest,     // the account's bank-password digest
    kKindDigest,     // the login or the bank digest, by the body's "kind" (0 login)
    kToken,          // the session token the authentication server gave
    kTablePassword,  // the password of the table asked for
    kHidden,         // nothing to compare with: journalled as hidden
};

struct BodyField {
    enum Kind { kInt, kText, kBlock };
    std::string name;
    Kind kind = kInt;
    long long number = 0;  // kInt
    std::string text;      // kText: UTF-8; kBlock: the raw bytes
    std::string gbk;       // kText: the bytes as they came
    Secret secret = Secret::kNone;
};

struct DecodedBody {
    int id = 0;
    std::string name;  // "MSGAUTHLOGIN"
    std::vector<BodyField> fields;
    std::string failure;  // empty when the body was read whole

    bool ok() const { return failure.empty(); }
    const BodyField* Find(std::string_view field) const;
    long long Int(std::string_view field) const;  // 0 when absent
    // kText: UTF-8, kBlock: raw bytes; "" when absent.
    const std::string& Text(std::string_view field) const;
};

// The name of a message the given servers take from the lobby, or null.
const char* RequestName(int id, int servers);
// Reads a body by the field list of its id; an id without one gives failure "unknown".
DecodedBody DecodeRequest(int id, std::string_view body);

}  // namespace Peer
