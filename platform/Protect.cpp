/*
 * Seals short values with libsodium's secretbox under a per-user key kept in a file, and opens
 * them again. Protect and Unprotect both go through LoadKey, which checks the key folder, then
 * reads the key file or creates it when it is missing. The sealed bytes are stored as hex or
 * base64 text, so a value must be decoded with the form it was encoded with. No key is kept
 * between calls: the file is read each time and the copy in memory is wiped. Processes that start
 * together settle on one key through the file system, without a lock.
 */
#include "platform/Protect.h"

#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/LogThread.h"

namespace Platform {

namespace {

constexpr char kKeyName[] = "protect.key";
constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;
// A sealed value is the nonce, the authentication tag and then the ciphertext, which is as long as
// the plain text: 24 + 16 = 40 bytes are added.
constexpr std::size_t kOverhead = kNonceSize + crypto_secretbox_MACBYTES;
static_assert(kKeySize == 32);

using Key = std::array<unsigned char, kKeySize>;

// The key never outlives the call that needed it.
struct KeyHolder {
    Key key{};
    // A plain memset before the end of an object's life may be optimised away; sodium_memzero is
    // not.
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

// Owns one descriptor and closes it on every return path. It cannot be copied, since two owners
// would close the same number twice.
class FileHandle {
  public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

  private:
    int m_fd;
};

bool SodiumReady() {
    // sodium_init returns 0 the first time and 1 when it was already done, so only a negative
    // result is a failure. The static runs it once, even with several threads calling.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// HOME counts only when it is absolute; otherwise the user database is asked for the effective
// user. An empty result means that no home was found.
std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return "";
}

// The first usable setting wins. LOBBY_PROTECT_DIR is taken as the folder itself, while the other
// two get a subfolder of their own.
std::string KeyFolder() {
    if (const char* dir = std::getenv("LOBBY_PROTECT_DIR"); dir != nullptr && dir[0] != '\0') {
        return dir;
    }
    // A relative XDG_CONFIG_HOME is to be ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config != nullptr && config[0] == '/') {
        return std::string(config) + "/velmora";
    }
    const std::string home = HomeDir();
    return home.empty() ? "" : home + "/.config/velmora";
}

// Makes every missing level of folder with mode 0700.
bool MakeFolders(const std::string& folder) {
    // The search starts after the leading '/', so the root is not made: for "/a/b/c" the loop
    // makes "/a" and "/a/b", and the last mkdir makes the whole path.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST does not tell a folder from a file of that name; LoadKey finds that out when it opens
    // the path with O_DIRECTORY.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// Missing is the one outcome after which a key may be created. Refused ends the call, so a key
// file that exists but is unacceptable is left as it is.
enum class KeyFile { Read, Missing, Refused };

KeyFile ReadKeyFile(int dir, const std::string& path, Key& key) {
    // O_NONBLOCK: a FIFO planted under the name must not hang the caller.
    const FileHandle file(
        ::openat(dir, kKeyName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.Valid()) {
        if (errno == ENOENT) return KeyFile::Missing;
        if (errno == ELOOP) {
            LogFormat(LOG_ERROR, "Platform::Protect key file %s is a link: refused", path.c_str());
        } else {
            LogFormat(LOG_ERROR, "Platform::Protect cannot open key file %s: %s", path.c_str(),
                      std::strerror(errno));
        }
        return KeyFile::Refused;
    }
    // The checks look at the open descriptor, not at the path, so the file that is checked is the
    // one that is read even if the name changes meanwhile.
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        LogFormat(LOG_ERROR, "Platform::Protect key file %s is not a plain file: refused",
                  path.c_str());
        return KeyFile::Refused;
    }
    if (st.st_uid != ::geteuid()) {
        LogFormat(LOG_ERROR, "Platform::Protect key file %s belongs to another user: refused",
                  path.c_str());
        return KeyFile::Refused;
    }
    // Any right for group or others refuses the file: 0640 & 077 is 040, while 0600 leaves 0.
    if ((st.st_mode & 077) != 0) {
        LogFormat(LOG_ERROR, "Platform::Protect key file %s has mode %03o, open to others: refused",
                  path.c_str(), static_cast<unsigned>(st.st_mode & 0777));
        return KeyFile::Refused;
    }
    if (st.st_size != static_cast<off_t>(kKeySize) ||
        ::pread(file.Get(), key.data(), key.size(), 0) != static_cast<ssize_t>(key.size())) {
        LogFormat(LOG_ERROR, "Platform::Protect key file %s does not hold a key: refused",
                  path.c_str());
        return KeyFile::Refused;
    }
    return KeyFile::Read;
}

enum class NewKey { Created, Exists, Failed };

// The key is written whole under a name of this process (made with O_EXCL) and then linked to
// the key's name, which fails when another process got there first: a reader never sees a
// partly written key, and a key once made is never replaced.
NewKey CreateKeyFile(int dir, const std::string& path, Key& key) {
    randombytes_buf(key.data(), key.size());
    // The random tag keeps two threads of one process, which share a pid, from choosing the same
    // temporary name.
    std::array<unsigned char, 8> tag{};
    randombytes_buf(tag.data(), tag.size());
    std::array<char, 2 * tag.size() + 1> tagHex{};
    sodium_bin2hex(tagHex.data(), tagHex.size(), tag.data(), tag.size());
    const std::string temp =
        std::string(".") + kKeyName + "." + std::to_string(::getpid()) + "." + tagHex.data();

    bool written = false;
    {
        const FileHandle file(::openat(dir, temp.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.Valid()) {
            LogFormat(LOG_ERROR, "Platform::Protect cannot create a key beside %s: %s",
                      path.c_str(), std::strerror(errno));
            return NewKey::Failed;
        }
        // The umask can take bits away from the mode given to openat, so fchmod sets it exactly.
        // The fsync comes before the link, so that the key's name is not given to contents that
        // have yet to reach the disk.
        written = ::fchmod(file.Get(), 0600) == 0 &&
                  ::write(file.Get(), key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                  ::fsync(file.Get()) == 0;
    }
    // Kept aside because unlinkat may change errno. The temporary name goes in every case; after a
    // successful link the file lives on under the key's name.
    int linkError = 0;
    if (written && ::linkat(dir, temp.c_str(), dir, kKeyName, 0) != 0) linkError = errno;
    ::unlinkat(dir, temp.c_str(), 0);
    if (!written) {
        LogFormat(LOG_ERROR, "Platform::Protect cannot write a key beside %s", path.c_str());
        return NewKey::Failed;
    }
    // The key generated here is then worthless: the caller has to read the one that won.
    if (linkError == EEXIST) return NewKey::Exists;
    if (linkError != 0) {
        LogFormat(LOG_ERROR, "Platform::Protect cannot create key file %s: %s", path.c_str(),
                  std::strerror(linkError));
        return NewKey::Failed;
    }
    ::fsync(dir);
    LogFormat(LOG_INFO, "Platform::Protect made a new key file %s", path.c_str());
    return NewKey::Created;
}

bool LoadKey(Key& key) {
    if (!SodiumReady()) {
        Log("Platform::Protect libsodium cannot start: nothing is protected", LOG_ERROR);
        return false;
    }
    const std::string folder = KeyFolder();
    if (folder.empty()) {
        Log("Platform::Protect no folder for the key (no home): nothing is protected", LOG_ERROR);
        return false;
    }
    const std::string path = folder + "/" + kKeyName;
    if (!MakeFolders(folder)) {
        LogFormat(LOG_ERROR, "Platform::Protect cannot create folder %s: %s", folder.c_str(),
                  std::strerror(errno));
        return false;
    }
    // Later steps work relative to this descriptor, so they stay in the folder checked here even
    // if its path is renamed or replaced. O_NOFOLLOW applies to the last part of the path only.
    const FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!dir.Valid() || ::fstat(dir.Get(), &st) != 0) {
        LogFormat(LOG_ERROR, "Platform::Protect key folder %s is a link or not a folder: refused",
                  folder.c_str());
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        LogFormat(LOG_ERROR, "Platform::Protect key folder %s belongs to another user: refused",
                  folder.c_str());
        return false;
    }
    // Our own folder with looser rights (made by hand) is closed again.
    if ((st.st_mode & 077) != 0 && ::fchmod(dir.Get(), 0700) != 0) {
        LogFormat(LOG_ERROR, "Platform::Protect key folder %s is open to others: refused",
                  folder.c_str());
        return false;
    }
    // A few rounds: the name may appear (another process made it) between our look and our link.
    for (int round = 0; round < 4; ++round) {
        // Only Missing goes on to creation, and only Exists comes back for another round, in which
        // the other process's key is read over the one made here.
        switch (ReadKeyFile(dir.Get(), path, key)) {
            case KeyFile::Read:
                return true;
            case KeyFile::Refused:
                return false;
            case KeyFile::Missing:
                break;
        }
        switch (CreateKeyFile(dir.Get(), path, key)) {
            case NewKey::Created:
                return true;
            case NewKey::Failed:
                return false;
            case NewKey::Exists:
                break;
        }
    }
    LogFormat(LOG_ERROR, "Platform::Protect key file %s keeps changing: refused", path.c_str());
    return false;
}

std::string Encode(const std::string& blob, ProtectForm form) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(blob.data());
    std::string text;
    if (form == ProtectForm::Hex) {
        // The encoder writes a NUL as well, so the buffer has room for it: 40 bytes need 81, and
        // 80 characters remain once it is dropped.
        text.resize(2 * blob.size() + 1);
        sodium_bin2hex(text.data(), text.size(), bytes, blob.size());
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else {
        text.resize(sodium_base64_ENCODED_LEN(blob.size(), sodium_base64_VARIANT_ORIGINAL));
        sodium_bin2base64(text.data(), text.size(), bytes, blob.size(),
                          sodium_base64_VARIANT_ORIGINAL);
    }
    text.pop_back();  // the terminating NUL
    return text;
}

bool Decode(std::string_view text, ProtectForm form, std::string& blob) {
    if (text.empty()) return false;
    const char* end = nullptr;
    std::size_t length = 0;
    int rc = -1;
    if (form == ProtectForm::Hex) {
        // Two digits make one byte, so an odd count cannot be a whole value.
        if (text.size() % 2 != 0) return false;
        blob.resize(text.size() / 2);
        rc = sodium_hex2bin(reinterpret_cast<unsigned char*>(blob.data()), blob.size(), text.data(),
                            text.size(), nullptr, &length, &end);
    } else {
        // An upper bound, cut to the real length below: 56 characters give room for 45 bytes, of
        // which a 40-byte value uses 40.
        blob.resize(text.size() / 4 * 3 + 3);
        rc = sodium_base642bin(reinterpret_cast<unsigned char*>(blob.data()), blob.size(),
                               text.data(), text.size(), nullptr, &length, &end,
                               sodium_base64_VARIANT_ORIGINAL);
    }
    // The decoders stop at the first character they do not know and report where, so text with
    // anything after the valid part is caught by comparing end.
    if (rc != 0 || end != text.data() + text.size()) return false;
    blob.resize(length);
    return true;
}

}  // namespace

// Only works out the name: it makes no folder or key, and the file need not exist.
std::string ProtectKeyPath() {
    const std::string folder = KeyFolder();
    return folder.empty() ? "" : folder + "/" + kKeyName;
}

std::optional<std::string> Protect(std::string_view plain, ProtectForm form) {
    KeyHolder holder;
    if (!LoadKey(holder.key)) return std::nullopt;
    std::string blob(kOverhead + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(blob.data());
    // A nonce must not repeat under one key, so each call draws a fresh one; equal texts therefore
    // give different results. It is no secret and is stored in front, where Unprotect finds it.
    randombytes_buf(nonce, kNonceSize);
    crypto_secretbox_easy(nonce + kNonceSize, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), nonce, holder.key.data());
    return Encode(blob, form);
}

UnprotectResult Unprotect(std::string_view stored, ProtectForm form, std::string& plain) {
    std::string blob;
    // Tested before the key is loaded, so malformed text touches no key file. The length test also
    // keeps the subtraction below from wrapping; exactly 40 bytes is a sealed empty text.
    if (!Decode(stored, form, blob) || blob.size() < kOverhead) return UnprotectResult::Malformed;
    KeyHolder holder;
    // LoadKey creates a missing key here too, so a value sealed under a lost key ends as
    // DoesNotOpen, not NoKey.
    if (!LoadKey(holder.key)) return UnprotectResult::NoKey;
    const auto* nonce = reinterpret_cast<const unsigned char*>(blob.data());
    std::string opened(blob.size() - kOverhead, '\0');
    // The length passed covers tag and ciphertext. The tag is verified first, so a changed value
    // or another key fails here instead of yielding garbage.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(opened.data()),
                                   nonce + kNonceSize, blob.size() - kNonceSize, nonce,
                                   holder.key.data()) != 0) {
        Log("Platform::Unprotect a stored value does not open with this user's key", LOG_WARN);
        return UnprotectResult::DoesNotOpen;
    }
    // Assigned only after success: on every other result the caller's string is unchanged.
    plain = std::move(opened);
    return UnprotectResult::Opened;
}

}  // namespace Platform
