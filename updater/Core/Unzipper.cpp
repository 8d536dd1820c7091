/*
 * Wraps a minizip handle whose current entry is a cursor shared by the methods. GotoFirstEntry,
 * NextEntry and FindEntry move it; GetEntryInfo, OpenEntry and ExtractEntry act on the entry where
 * it stands. ExtractEntry turns the entry's name into a checked relative path, copies the inflated
 * data into a replacing file and commits it only after CloseEntry has succeeded. m_entryOpen
 * records that minizip holds an entry open for reading, so that moving the cursor or closing the
 * archive ends that read first. ExtractAll repeats ExtractEntry and NextEntry from the first entry
 * and stops at the first failure.
 */
#include "updater/Core/Unzipper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "updater/Core/FilePath.h"
#include "util/CodePage.h"
#include "util/ReplacingFile.h"
#include "util/StringUtil.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kDirectoryAttribute = 0x10;  // FILE_ATTRIBUTE_DIRECTORY
constexpr uint32_t kUnixHost = 3;
// Set in an entry's flags when its name and comment are stored as UTF-8; otherwise GetEntryInfo
// converts them from the ANSI code page.
constexpr uint32_t kUtf8NameFlag = 0x800;
constexpr size_t kChunk = 64 * 1024;

unzFile Zip(void* handle) { return static_cast<unzFile>(handle); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Lower-case ASCII, one separator.
std::string FoldName(const std::string& name) {
    std::string out = AsciiLower(name);
    for (char& c : out) {
        if (c == '/') c = '\\';
    }
    return out;
}

std::string FileNameOf(const std::string& name) {
    const size_t cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The entry's path below the target, in native form; false for a name that is absolute, has a
// drive, climbs with "..", or names nothing.
bool SafeRelativePath(const std::string& name, std::string& out) {
    out.clear();
    if (!IsSafeRelativePath(name)) return false;
    size_t start = 0;
    // Empty parts and "." are dropped and the rest joined with single slashes, so "a\.\b\\c"
    // becomes "a/b/c". MeetsNoLink relies on this form when it splits at '/'. The last pass sets
    // start to size + 1, which ends the loop.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        const std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out += part;
        }
        start = end + 1;
    }
    return !out.empty();
}

// True when no folder on the way from folder down relative (its last part too, with wholePath)
// is a link: a link standing in the target would take what follows it anywhere.
bool MeetsNoLink(const std::string& folder, const std::string& relative, bool wholePath) {
    std::string path = folder;
    size_t start = 0;
    for (;;) {
        // For "a/b/c.txt" this tests folder/a and folder/a/b, and c.txt only with wholePath. The
        // starting folder itself is not tested.
        const size_t cut = relative.find('/', start);
        if (cut == std::string::npos && !wholePath) return true;
        path += "/" + relative.substr(start, cut == std::string::npos ? cut : cut - start);
        struct stat st {};
        // lstat looks at the link itself, where stat would follow it. A part that does not exist
        // yet makes lstat fail and passes, since it will be created as a folder or file.
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
        if (cut == std::string::npos) return true;
        start = cut + 1;
    }
}

bool DosToTimespec(uint32_t dosDateTime, timespec& out) {
    const uint32_t date = dosDateTime >> 16;
    const uint32_t time = dosDateTime & 0xFFFF;
    std::tm tm{};
    // Years count from 1980 in DOS and from 1900 in tm, and DOS seconds come in steps of two. For
    // example 0x58C96B5A has date 0x58C9 and time 0x6B5A, which give 2024-06-09 13:26:52.
    tm.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>(date & 0x1F);
    tm.tm_hour = static_cast<int>(time >> 11);
    tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>((time & 0x1F) * 2);
    // A DOS time is local and does not say whether daylight saving applied; -1 lets mktime work
    // that out.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return false;
    out.tv_sec = t;
    out.tv_nsec = 0;
    return true;
}

}  // namespace

unsigned ZipEntryInfo::NewFileMode() const {
    // The high byte of version names the host that made the entry, and only a Unix host makes the
    // high half of the attributes count as a mode here. Version 0x031E with attributes 0x81ED0000
    // gives host 3 and mode 0100755, hence 0755.
    const bool executable = (version >> 8) == kUnixHost && ((externalAttributes >> 16) & 0111) != 0;
    return executable ? 0755 : 0644;
}

CUnzipper::CUnzipper(const char* archive) {
    if (archive != nullptr) Open(archive);
}

CUnzipper::~CUnzipper() { Close(); }

bool CUnzipper::Open(const std::string& path) {
    Close();
    if (path.empty()) return false;
    std::error_code ec;
    // The path is made absolute so that the output folder derived from it does not shift when the
    // working directory changes.
    const fs::path full = fs::absolute(ToFsPath(path), ec);
    if (ec) return false;
    m_zip = unzOpen64(full.c_str());
    if (m_zip == nullptr) return false;
    m_outputFolder = (full.parent_path() / full.stem()).string();
    return true;
}

bool CUnzipper::Close() {
    if (m_zip == nullptr) return false;
    if (m_entryOpen) unzCloseCurrentFile(Zip(m_zip));
    // Cleared here so that the flag cannot carry over to the next archive opened with this object.
    m_entryOpen = false;
    const bool ok = unzClose(Zip(m_zip)) == UNZ_OK;
    m_zip = nullptr;
    m_outputFolder.clear();
    return ok;
}

int CUnzipper::EntryCount() const {
    if (m_zip == nullptr) return 0;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(Zip(m_zip), &global) != UNZ_OK) return 0;
    return static_cast<int>(global.number_entry);
}

bool CUnzipper::GetEntryInfo(ZipEntryInfo& info) const {
    if (m_zip == nullptr) return false;
    unz_file_info64 fi{};
    // This first call passes no buffers and only learns the lengths; the second fills buffers of
    // that size, with one byte more for the terminator.
    if (unzGetCurrentFileInfo64(Zip(m_zip), &fi, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    std::vector<char> name(fi.size_filename + 1), comment(fi.size_file_comment + 1);
    if (unzGetCurrentFileInfo64(Zip(m_zip), &fi, name.data(), static_cast<uLong>(name.size()),
                                nullptr, 0, comment.data(),
                                static_cast<uLong>(comment.size())) != UNZ_OK) {
        return false;
    }
    const std::string rawName(name.data(), fi.size_filename);
    const std::string rawComment(comment.data(), fi.size_file_comment);
    const bool utf8 = (fi.flag & kUtf8NameFlag) != 0;
    info.name = utf8 ? rawName : AnsiToUtf8(rawName);
    // Replacing byte by byte is correct in UTF-8, where no byte of a multi-byte character equals
    // '/'.
    for (char& c : info.name) {
        if (c == '/') c = '\\';
    }
    info.comment = utf8 ? rawComment : AnsiToUtf8(rawComment);
    info.version = static_cast<uint32_t>(fi.version);
    info.versionNeeded = static_cast<uint32_t>(fi.version_needed);
    info.flags = static_cast<uint32_t>(fi.flag);
    info.compressionMethod = static_cast<uint32_t>(fi.compression_method);
    info.dosDate = static_cast<uint32_t>(fi.dosDate);
    info.crc = static_cast<uint32_t>(fi.crc);
    info.compressedSize = static_cast<uint32_t>(fi.compressed_size);
    info.uncompressedSize = static_cast<uint32_t>(fi.uncompressed_size);
    info.internalAttributes = static_cast<uint32_t>(fi.internal_fa);
    info.externalAttributes = static_cast<uint32_t>(fi.external_fa);
    // The Unix mode sits in the high half of the external attributes; a link there is refused
    // whichever host the archive claims.
    const uint32_t unixType = (info.externalAttributes >> 16) & S_IFMT;
    info.isLink = unixType == S_IFLNK;
    // Any one of three marks makes a folder, because archivers differ in which they write; "docs/"
    // has become "docs\" by now, so the last test looks for a backslash. A link is never also a
    // folder.
    info.isFolder =
        !info.isLink && ((info.externalAttributes & kDirectoryAttribute) != 0 ||
                         unixType == S_IFDIR || (!info.name.empty() && info.name.back() == '\\'));
    return true;
}

bool CUnzipper::GotoFirstEntry() {
    if (m_zip == nullptr) return false;
    if (m_entryOpen) CloseEntry();
    return unzGoToFirstFile(Zip(m_zip)) == UNZ_OK;
}

bool CUnzipper::FindEntry(const std::string& name, bool ignorePath) {
    if (m_zip == nullptr || name.empty()) return false;
    const std::string wanted = FoldName(name);
    ZipEntryInfo info;
    // unzGoToNextFile can be called directly, as GotoFirstEntry has closed any open entry and the
    // loop opens none. Entries whose info cannot be read are passed over. A match leaves the
    // cursor on the entry found; a failed search does not restore the earlier position.
    for (bool ok = GotoFirstEntry(); ok; ok = unzGoToNextFile(Zip(m_zip)) == UNZ_OK) {
        if (GetEntryInfo(info) && FoldName(info.name) == wanted) return true;
    }
    if (!ignorePath) return false;
    // Folders are ignored on both sides: a search for "bin/tool.exe" can end at "x64\Tool.EXE".
    const std::string wantedFile = FoldName(FileNameOf(name));
    for (bool ok = GotoFirstEntry(); ok; ok = unzGoToNextFile(Zip(m_zip)) == UNZ_OK) {
        if (GetEntryInfo(info) && FoldName(FileNameOf(info.name)) == wantedFile) return true;
    }
    return false;
}

bool CUnzipper::NextEntry(const std::string& extension) {
    if (m_zip == nullptr) return false;
    if (m_entryOpen) CloseEntry();
    const std::string wanted = FoldName(extension);
    ZipEntryInfo info;
    // The search starts after the current entry, so a caller filtering by extension must test the
    // first entry itself.
    while (unzGoToNextFile(Zip(m_zip)) == UNZ_OK) {
        if (wanted.empty()) return true;
        if (!GetEntryInfo(info)) return false;
        const std::string file = FileNameOf(info.name);
        // Only the text after the last dot counts: "a.tar.gz" matches "gz" but not "tar.gz". Using
        // the file name alone keeps a dot in a folder name from matching.
        const size_t dot = file.rfind('.');
        if (dot != std::string::npos && FoldName(file.substr(dot + 1)) == wanted) return true;
    }
    return false;
}

bool CUnzipper::OpenEntry() {
    if (m_zip == nullptr) return false;
    if (m_entryOpen) CloseEntry();
    m_entryOpen = unzOpenCurrentFile(Zip(m_zip)) == UNZ_OK;
    return m_entryOpen;
}

int CUnzipper::ReadEntry(void* buffer, unsigned length) {
    if (m_zip == nullptr || !m_entryOpen) return -1;
    return unzReadCurrentFile(Zip(m_zip), buffer, length);
}

bool CUnzipper::CloseEntry() {
    if (m_zip == nullptr || !m_entryOpen) return false;
    // Cleared before the result is known, because the entry counts as closed even when its CRC
    // fails.
    m_entryOpen = false;
    return unzCloseCurrentFile(Zip(m_zip)) == UNZ_OK;
}

bool CUnzipper::ExtractEntry(const char* target, std::string* outPath, bool ignorePath,
                             bool useTempExt, const char* tempExt) {
    if (m_zip == nullptr) return false;
    const std::string folder = ToFsPath(target != nullptr ? target : m_outputFolder);
    if (!MakeFolderTree(folder)) return false;
    ZipEntryInfo info;
    if (!GetEntryInfo(info)) return false;
    if (info.isLink) return false;

    std::string relative;
    if (!SafeRelativePath(info.name, relative)) return false;
    // Without their folders, entries can share a destination: "a\x.txt" and "b\x.txt" both become
    // "x.txt", and under ExtractAll the later one replaces the earlier.
    if (ignorePath && !info.isFolder) relative = FileNameOf(relative);
    // The file itself is replaced, never followed; the folders on its way must be folders.
    if (!MeetsNoLink(folder, relative, info.isFolder)) return false;
    if (info.isFolder) return MakeFolderTree(folder + "/" + relative);

    std::string dest = folder + "/" + relative;
    // Set before anything is written, so it can be filled even when extraction then fails; a
    // folder entry returns earlier and leaves it untouched.
    if (outPath != nullptr) *outPath = dest;
    if (useTempExt) dest += tempExt != nullptr ? tempExt : ".tmp";
    // An archive need not hold entries for its folders, so the parents of each file are created
    // here.
    if (!MakeFileFolder(dest)) return false;

    // An installed file keeps its mode; a new one is executable when the archive says so.
    CReplacingFile file(dest, ExistingMode(dest, info.NewFileMode()));
    if (!file.IsOpen() || !OpenEntry()) return false;
    std::vector<char> buffer(kChunk);
    int got;
    bool ok = true;
    while ((got = ReadEntry(buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        if (!file.Write(buffer.data(), static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    // A failed write leaves the loop with got still positive, so ok has to record that case
    // separately.
    if (got < 0) ok = false;
    // The CRC is checked only when the whole entry was read.
    ok = CloseEntry() && ok;
    // The time is set after the last write, which would otherwise change it again. The access time
    // is left alone, and neither an unusable date nor a failing futimens fails the extraction.
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (ok && DosToTimespec(info.dosDate, times[1])) ::futimens(file.Fd(), times);
    return ok && file.Commit();
}

bool CUnzipper::ExtractAll(const char* target, bool ignorePath) {
    if (m_zip == nullptr || target == nullptr) return false;
    if (!MakeFolderTree(ToFsPath(target))) return false;
    const int count = EntryCount();
    if (count == 0) return false;
    if (!GotoFirstEntry()) return false;
    // A directory that ends (or breaks) before the count read at Open is a damaged archive,
    // not a finished one.
    for (int extracted = 1;; ++extracted) {
        // Files extracted before a failure stay in place; there is no rollback.
        if (!ExtractEntry(target, nullptr, ignorePath, false, nullptr)) return false;
        // With a count of 3, the move after the third entry fails while extracted is 3, which is
        // success; a directory that breaks off after the second gives 2 and returns false.
        if (!NextEntry()) return extracted == count;
    }
}

bool CUnzipper::ExtractArchive(const std::string& archive, const std::string& target,
                               bool ignorePath) {
    CUnzipper zip;
    if (!zip.Open(archive)) return false;
    const bool ok = zip.ExtractAll(target.c_str(), ignorePath);
    zip.Close();
    return ok;
}

bool CUnzipper::MakeFolderTree(const std::string& path) { return MakeFolderPath(path); }

bool CUnzipper::MakeFileFolder(const std::string& filePath) {
    const std::string native = ToFsPath(filePath);
    const size_t cut = native.rfind('/');
    // A bare name or a file directly below the root has no folder to create.
    if (cut == std::string::npos || cut == 0) return true;
    return MakeFolderTree(native.substr(0, cut));
}

bool CUnzipper::SetFileTimeFromDos(const std::string& path, uint32_t dosDateTime) {
    timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (!DosToTimespec(dosDateTime, times[1])) return false;
    // With flags of 0 a symbolic link is followed, so the time is set on the file it points to.
    return ::utimensat(AT_FDCWD, ToFsPath(path).c_str(), times, 0) == 0;
}
