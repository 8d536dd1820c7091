// Builds zip archives for tests and benchmarks with minizip's writer.
#pragma once

#include <zip.h>

#include <cstdint>
#include <string>

namespace testzip {

struct Entry {
    std::string name;  // bytes as stored in the archive
    std::string data;
    int method = Z_DEFLATED;          // 0 stores
    uint32_t externalAttributes = 0;  // high half: Unix mode when madeByUnix
    bool madeByUnix = false;
    uLong flagBase = 0;  // 0x800 marks a UTF-8 name
    uint32_t dosDate = (45u << 25) | (6u << 21) | (15u << 16) | (12u << 11) | (30u << 5) | 10u;
};

// Errors stick: once a minizip call fails, m_ok stays false and the && chains in Add skip the
// remaining calls. Add returns the writer itself, so calls can be chained and the outcome read
// once at the end.
class Writer {
  public:
    explicit Writer(const std::string& path)
        : m_zip(zipOpen64(path.c_str(), APPEND_STATUS_CREATE)) {}
    ~Writer() { Close(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool ok() const { return m_zip != nullptr && m_ok; }

    Writer& Add(const Entry& e) {
        if (m_zip == nullptr) return *this;
        zip_fileinfo info{};
        info.dosDate = e.dosDate;
        info.external_fa = e.externalAttributes;
        // The high byte names the host system, 3 being Unix, and the low byte the zip version, 20
        // for 2.0. A Unix entry thus carries 3 * 256 + 20 = 788.
        const uLong madeBy = e.madeByUnix ? (3u << 8) | 20u : 20u;
        // Negative window bits ask zlib for a raw deflate stream without its own header, as zip
        // entries need.
        m_ok = m_ok && zipOpenNewFileInZip4_64(m_zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                               nullptr, e.method, e.method == 0 ? 0 : 6, 0,
                                               -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                               nullptr, 0, madeBy, e.flagBase, 0) == ZIP_OK;
        m_ok = m_ok && zipWriteInFileInZip(m_zip, e.data.data(),
                                           static_cast<unsigned>(e.data.size())) == ZIP_OK;
        m_ok = m_ok && zipCloseFileInZip(m_zip) == ZIP_OK;
        return *this;
    }
    Writer& Add(const std::string& name, const std::string& data, int method = Z_DEFLATED) {
        Entry e;
        e.name = name;
        e.data = data;
        e.method = method;
        return Add(e);
    }

    bool Close() {
        if (m_zip == nullptr) return m_ok;
        // zipClose stands left of && so that it runs, and frees the handle, even after a failed
        // entry. A repeated call then only returns the stored result.
        m_ok = zipClose(m_zip, nullptr) == ZIP_OK && m_ok;
        m_zip = nullptr;
        return m_ok;
    }

  private:
    zipFile m_zip;
    bool m_ok = true;
};

}  // namespace testzip
