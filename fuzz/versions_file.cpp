// Arbitrary bytes as the installed-versions file, which both programs write and anything may
// have changed: read entries, then write one. Nothing may crash; a write that is refused leaves
// the file exactly as it was, and one that goes through reads back and leaves every other entry
// reading as it read before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzFolder.h"
#include "updater/Core/VersionsFile.h"
#include "util/CodePage.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The keys the input's first lines name, as the file writes them.
std::vector<std::string> Keys(const std::string& bytes) {
    std::vector<std::string> keys = {"Lobby", "lobby", "chess"};
    size_t at = 0;
    for (int line = 0; line < 32 && at < bytes.size(); ++line) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        const std::string text = bytes.substr(at, end - at);
        at = end + 1;
        const size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        std::string key = text.substr(0, equals);
        const size_t first = key.find_first_not_of(" \t\r\v\f");
        if (first == std::string::npos) continue;
        key = key.substr(first, key.find_last_not_of(" \t\r\v\f") - first + 1);
        keys.push_back(AnsiToUtf8(key));
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Fuzz::Folder("fuzz-versions") + "/config/versions.dat";
    const bool lowerCase = size > 0 && (data[0] & 1) != 0;
    VersionsFile file(path, lowerCase);
    const std::string before(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << before;
    }
    const std::vector<std::string> keys = Keys(before);
    std::vector<std::string> versions, checksums;
    for (const std::string& key : keys) {
        std::string version, checksum;
        file.Read(key, version, checksum);
        versions.push_back(version);
        checksums.push_back(checksum);
    }
    if (file.Write("Fuzz", "1.2", "0123abcd") == 0) {
        if (ReadAll(path) != before) std::abort();
        return 0;
    }
    std::string version, checksum;
    if (file.Read("Fuzz", version, checksum) != 1 || version != "1.2" || checksum != "0123abcd") {
        std::abort();
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        if (VersionsFile::LowerCaseKey(keys[i]) == "fuzz") continue;
        file.Read(keys[i], version, checksum);
        if (version != versions[i] || checksum != checksums[i]) std::abort();
    }
    return 0;
}
