// CUnzipper: reads a zip archive through minizip: moves between its entries, reads one entry into
// memory, and extracts one entry or the whole archive into a folder, creating folders and keeping
// the entries' modification times. Entry names are shown with '\' and in UTF-8.
// An entry whose name is absolute, has a drive or climbs with "..", a link entry, and an entry
// whose way down the target passes a link that stands there already, are refused;
// a file is written under a temporary name and renamed into place only when its CRC checked, so
// a failed extraction never leaves a partial file over an installed one.
// Not thread safe: one object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>

struct ZipEntryInfo {
    std::string name;  // path inside the archive, '/' written '\'
    std::string comment;
    uint32_t version = 0;
    uint32_t versionNeeded = 0;
    uint32_t flags = 0;
    uint32_t compressionMethod = 0;
    uint32_t dosDate = 0;  // date in the high half, time in the low half
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    bool isFolder = false;  // the directory attribute, or a name ending with a separator
    bool isLink = false;    // a Unix symbolic link

    // The permissions a file new on disk takes from the entry: 0755 when an archive made on
    // Unix marks it executable, else 0644. (An existing file keeps its own.)
    unsigned NewFileMode() const;
};

class CUnzipper {
  public:
    explicit CUnzipper(const char* archive = nullptr);
    virtual ~CUnzipper();
    CUnzipper(const CUnzipper&) = delete;
    CUnzipper& operator=(const CUnzipper&) = delete;

    // Closes an open archive first. On success the output folder is the archive's folder and
    // its name without extension (/x/pack.zip gives /x/pack).
    bool Open(const std::string& path);
    bool Close();
    bool IsOpen() const { return m_zip != nullptr; }
    const std::string& OutputFolder() const { return m_outputFolder; }

    int EntryCount() const;
    bool GetEntryInfo(ZipEntryInfo& info) const;
    // Whole name first (letter case and '/' or '\' ignored); with ignorePath, then the first
    // entry whose file name alone matches.
    bool FindEntry(const std::string& name, bool ignorePath);
    bool GotoFirstEntry();
    // The next entry, or with an extension (no dot) the next one with that extension.
    bool NextEntry(const std::string& extension = {});

    bool OpenEntry();
    // Bytes read, 0 at the end of the entry, negative on error.
    int ReadEntry(void* buffer, unsigned length);
    // False when the entry's CRC did not check (or no entry was open).
    bool CloseEntry();

    // Extracts the current entry below target (the output folder when null). outPath receives
    // the destination before any temporary extension; with useTempExt the file is written with
    // tempExt (".tmp" when null) appended.
    bool ExtractEntry(const char* target, std::string* outPath, bool ignorePath, bool useTempExt,
                      const char* tempExt);
    bool ExtractAll(const char* target, bool ignorePath);
    static bool ExtractArchive(const std::string& archive, const std::string& target,
                               bool ignorePath);

    static bool MakeFolderTree(const std::string& path);
    // Creates the folders of a file path, up to its last separator.
    static bool MakeFileFolder(const std::string& filePath);
    // Sets the file's modification time from a DOS date and time read as local time.
    static bool SetFileTimeFromDos(const std::string& path, uint32_t dosDateTime);

  private:
    void* m_zip = nullptr;  // unzFile
    bool m_entryOpen = false;
    std::string m_outputFolder;
};
