#include "util/SkinIni.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "util/CodePage.h"
#include "util/Path.h"
#include "util/ReplacingFile.h"
#include "util/StringUtil.h"

namespace {

constexpr size_t kStringBuffer = 1024;
constexpr size_t kValueBuffer = 64;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// GBK names compared with ASCII case folded; the trail byte of a double-byte character may lie
// in the ASCII range and is compared exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(a.data());
    for (size_t i = 0; i < a.size();) {
        if (GbkCharLength(p + i, a.size() - i) == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            i += 2;
        } else {
            if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
            ++i;
        }
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    FILE* file = std::fopen(FindFileNoCase(path).c_str(), "rb");
    if (file == nullptr) return false;
    bytes.clear();
    char chunk[16384];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// Where a key of a section stands in a file's content, as the reader finds it: the first
// section of the name, and in it the first line of the key. Names are GBK.
struct ProfileSpot {
    bool sectionFound = false;
    // Just behind the section's last line that is not blank: where a new key of it goes.
    size_t sectionEnd = 0;
    bool keyFound = false;
    // The key's line without its line end.
    size_t lineStart = 0;
    size_t lineEnd = 0;
    std::string_view value;  // trimmed and unquoted
};

ProfileSpot Locate(std::string_view content, std::string_view section, std::string_view key) {
    ProfileSpot spot;
    bool inSection = false;
    size_t at = 0;
    while (at < content.size()) {
        size_t end = content.find('\n', at);
        if (end == std::string_view::npos) end = content.size();
        const std::string_view line = Trim(content.substr(at, end - at));
        const size_t lineAt = at;
        at = end + 1;
        if (line.empty()) continue;
        if (line.front() == '[') {
            // Only the first section of a name is read.
            if (inSection) return spot;
            const size_t close = FindGbkChar(line, ']');
            const std::string_view name =
                Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            inSection = !spot.sectionFound && SameName(name, section);
            if (inSection) {
                spot.sectionFound = true;
                spot.sectionEnd = std::min(at, content.size());
            }
            continue;
        }
        if (!inSection) continue;
        spot.sectionEnd = std::min(at, content.size());
        if (line.front() == ';') continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (!SameName(Trim(line.substr(0, equals)), key)) continue;
        std::string_view text = Trim(line.substr(equals + 1));
        if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
            text.back() == text.front()) {
            text = text.substr(1, text.size() - 2);
        }
        spot.keyFound = true;
        spot.lineStart = lineAt;
        spot.lineEnd = end > lineAt && content[end - 1] == '\r' ? end - 1 : end;
        spot.value = text;
        return spot;
    }
    return spot;
}

// The raw (GBK) value of key in section, trimmed and unquoted.
bool FindValue(std::string_view content, std::string_view section, std::string_view key,
               std::string_view& value) {
    const ProfileSpot spot = Locate(content, section, key);
    if (!spot.keyFound) return false;
    value = spot.value;
    return true;
}

// A name or value that would not stand on its line as given; GBK.
bool BreaksLine(std::string_view text) { return text.find_first_of("\r\n", 0) != text.npos; }

bool WritableName(std::string_view name) {
    return !name.empty() && !BreaksLine(name) && name.find('\0') == name.npos &&
           !IsBlank(name.front()) && !IsBlank(name.back());
}

// The fields of a composite value read with the small buffer; empty when the count differs.
std::vector<int> ReadNumbers(const std::string& section, const std::string& key,
                             const std::string& file, size_t count) {
    std::string text;
    ReadProfileString(section, key, file, kValueBuffer, text);
    std::vector<std::string> fields;
    if (static_cast<size_t>(SplitString(text, ',', fields)) != count) return {};
    std::vector<int> numbers;
    numbers.reserve(count);
    for (const std::string& field : fields) numbers.push_back(AtoiText(field));
    return numbers;
}

// The file as the writer finds it: its path (its name matched without regard to case) and its
// content, empty for a file that is not there; false when it is there but cannot be read.
bool ReadForWrite(const std::string& file, std::string& path, std::string& content) {
    path = FindFileNoCase(file);
    content.clear();
    std::error_code error;
    return !std::filesystem::exists(ToFsPath(path), error) || ReadWholeFile(path, content);
}

// The writer's edit of the content, line by line; false, content untouched, for an entry that
// would not read back as its section and key.
bool SetProfileStrings(std::string& content, const std::vector<ProfileEntry>& entries) {
    std::string edited = content;
    for (const ProfileEntry& entry : entries) {
        const std::string section = Utf8ToAnsi(entry.section);
        const std::string key = Utf8ToAnsi(entry.key);
        const std::string value = Utf8ToAnsi(entry.value);
        // Each must read back as this section and key: no line breaks, nothing that makes the
        // line a header or a comment or moves the equals sign.
        if (!WritableName(section) || FindGbkChar(section, ']') != std::string::npos ||
            !WritableName(key) || key.front() == '[' || key.front() == ';' ||
            key.find('=') != std::string::npos || BreaksLine(value) ||
            value.find('\0') != std::string::npos) {
            return false;
        }
        const std::string line = key + "=" + value;
        const ProfileSpot spot = Locate(edited, section, key);
        if (spot.keyFound) {
            edited.replace(spot.lineStart, spot.lineEnd - spot.lineStart, line);
            continue;
        }
        const bool open = !edited.empty() && edited.back() != '\n';
        if (spot.sectionFound) {
            const bool atEnd = spot.sectionEnd >= edited.size();
            edited.insert(spot.sectionEnd, (atEnd && open ? "\r\n" : "") + line + "\r\n");
        } else {
            edited += (open ? "\r\n" : "") + std::string("[") + section + "]\r\n" + line + "\r\n";
        }
    }
    content = std::move(edited);
    return true;
}

// The reader's value of the key in the content.
bool FindProfileString(std::string_view content, const std::string& section, const std::string& key,
                       size_t bufferSize, std::string& value) {
    value.clear();
    if (bufferSize == 0) return false;
    std::string_view raw;
    if (!FindValue(content, Utf8ToAnsi(section), Utf8ToAnsi(key), raw)) return false;
    value = AnsiToUtf8(CutGbkBytes(raw, bufferSize - 1));
    return true;
}

}  // namespace

bool ReadProfileString(const std::string& section, const std::string& key, const std::string& file,
                       size_t bufferSize, std::string& value) {
    value.clear();
    std::string content;
    return bufferSize != 0 && ReadWholeFile(file, content) &&
           FindProfileString(content, section, key, bufferSize, value);
}

std::string IniReadString(const std::string& section, const std::string& key,
                          const std::string& file) {
    std::string value;
    ReadProfileString(section, key, file, kStringBuffer, value);
    return value;
}

int IniReadInt(const std::string& section, const std::string& key, const std::string& file) {
    std::string value;
    ReadProfileString(section, key, file, kStringBuffer, value);
    return AtoiText(value);
}

COLORREF IniReadColor(const std::string& section, const std::string& key, const std::string& file) {
    const std::vector<int> n = ReadNumbers(section, key, file, 3);
    return n.empty() ? 0 : RGB(n[0], n[1], n[2]);
}

Rect IniReadRect(const std::string& section, const std::string& key, const std::string& file) {
    const std::vector<int> n = ReadNumbers(section, key, file, 4);
    if (n.empty()) return Rect{};
    // Huge values wrap as the 32-bit sums they are.
    const auto sum = [](int a, int b) { return static_cast<int>(static_cast<int64_t>(a) + b); };
    return Rect{n[0], n[1], sum(n[0], n[2]), sum(n[1], n[3])};
}

QPoint IniReadPoint(const std::string& section, const std::string& key, const std::string& file) {
    const std::vector<int> n = ReadNumbers(section, key, file, 2);
    return n.empty() ? QPoint() : QPoint(n[0], n[1]);
}

QSize IniReadSize(const std::string& section, const std::string& key, const std::string& file) {
    const std::vector<int> n = ReadNumbers(section, key, file, 2);
    return n.empty() ? QSize(0, 0) : QSize(n[0], n[1]);
}

bool WriteProfileStrings(const std::string& file, const std::vector<ProfileEntry>& entries) {
    std::string path, content;
    if (!ReadForWrite(file, path, content) || !SetProfileStrings(content, entries)) return false;
    return ReplaceFileContents(ToFsPath(path), content);
}

bool ProfileStringsReadBack(const std::string& file, const std::vector<ProfileEntry>& entries,
                            size_t bufferSize) {
    std::string path, content;
    if (!ReadForWrite(file, path, content) || !SetProfileStrings(content, entries)) return false;
    for (const ProfileEntry& entry : entries) {
        std::string value;
        if (!FindProfileString(content, entry.section, entry.key, bufferSize, value) ||
            value != entry.value) {
            return false;
        }
    }
    return true;
}
