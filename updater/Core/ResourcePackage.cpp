#include "updater/Core/ResourcePackage.h"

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
