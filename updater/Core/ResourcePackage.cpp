#include "updater/Core/ResourcePackage.h"

#include <sys/stat.h>
#include <zlib.h>

#include "updater/Core/FilePath.h"

ResourcePackage::~ResourcePackage() { Detach(); }

bool ResourcePackage::Attach(const std::string& path) {
    Detach();
    m_file = std::fopen(ToFsPath(path).c_str(), "rb");
    return m_file != nullptr;
}

void ResourcePackage::Detach() {
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
}

bool ResourcePackage::ReadEntry(const std::string& name, std::vector<uint8_t>& out) {
    if (m_file == nullptr) return false;
    const auto it = m_index.find(name);
    if (it == m_index.end()) return false;
    const Entry& entry = it->second;
    // The index comes with the package: sizes it cannot hold are refused before anything is
    // allocated for them. zlib makes at most 1032 bytes out of one stored byte.
    struct stat st {};
    if (::fstat(::fileno(m_file), &st) != 0) return false;
    const uint64_t end = uint64_t{entry.offset} + kHeaderSize + entry.storedSize;
    if (end > static_cast<uint64_t>(st.st_size)) return false;
    if (uint64_t{entry.unpackedSize} > uint64_t{entry.storedSize} * kMaxInflateRatio) return false;
    const long start = static_cast<long>(entry.offset) + kHeaderSize;
    if (std::fseek(m_file, start, SEEK_SET) != 0) return false;
    std::vector<uint8_t> stored(entry.storedSize);
    if (std::fread(stored.data(), 1, stored.size(), m_file) != stored.size()) return false;
    std::vector<uint8_t> unpacked(entry.unpackedSize);
    uLongf length = entry.unpackedSize;
    // A zero-sized buffer still needs a valid pointer for zlib.
    Bytef dummy = 0;
    Bytef* dest = unpacked.empty() ? &dummy : unpacked.data();
    if (uncompress(dest, &length, stored.data(), stored.size()) != Z_OK) return false;
    if (length != entry.unpackedSize) return false;
    out = std::move(unpacked);
    return true;
}
