// ResourcePackage: reads one entry of a resource package, a file of zlib-compressed entries
// found through an index by name. The program never opens a package of its own; Attach and
// AddEntry give a reader its file and index.
// Not thread safe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class ResourcePackage {
  public:
    struct Entry {
        uint32_t offset = 0;  // the entry's header; its stored bytes start 44 bytes on
        uint32_t unpackedSize = 0;
        uint32_t storedSize = 0;
    };

    ResourcePackage() = default;
    virtual ~ResourcePackage();
    ResourcePackage(const ResourcePackage&) = delete;
    ResourcePackage& operator=(const ResourcePackage&) = delete;

    // Opens the package file for reading (closing one open before); false when it cannot.
    bool Attach(const std::string& path);
    void Detach();
    bool IsOpen() const { return m_file != nullptr; }
    void AddEntry(const std::string& name, const Entry& entry) { m_index[name] = entry; }

    // The inflated bytes of the entry. False when no file is open, the name is not indexed, its
    // sizes do not fit the file (stored bytes past its end, or more unpacked bytes than they
    // can inflate to), the stored bytes cannot all be read, or they do not inflate to the
    // unpacked size.
    bool ReadEntry(const std::string& name, std::vector<uint8_t>& out);

    static constexpr uint32_t kHeaderSize = 44;
    static constexpr uint64_t kMaxInflateRatio = 1032;

  private:
    std::FILE* m_file = nullptr;
    std::map<std::string, Entry> m_index;  // names compared as bytes
};
