/*
 * Loads an INI file into memory, answers lookups by section and key, and writes the whole back.
 * Load reads all bytes first, picks the encoding, then parses line by line through the same
 * AddSection, SetValue and comment methods that callers use. Save builds the complete text and
 * hands it to ReplaceFileContents in the encoding remembered in m_utf8. Section names and section
 * bodies live in two vectors linked by position, so a section must be added to or cleared from
 * both together. Lookups return -1 when nothing matches, and that value passes through the later
 * calls.
 */
#include "updater/Core/IniFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "updater/Core/FilePath.h"
#include "util/CodePage.h"
#include "util/ReplacingFile.h"
#include "util/StringUtil.h"

namespace {

const std::string kUtf8Mark = "\xEF\xBB\xBF";

// A line that starts with a control character makes the load fail.
bool StartsRefused(char c) {
    // Without the cast a byte such as 0xC4 would be negative where char is signed and would count
    // as below 0x20.
    const unsigned char first = static_cast<unsigned char>(c);
    return first < 0x20 || first == 0x7F;
}

std::string TrimSpaces(const std::string& text) {
    // Only blanks are cut; tabs stay part of the name or value.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

CIniFile::CIniFile(std::string path) : m_path(std::move(path)) {}

bool CIniFile::SameName(const std::string& a, const std::string& b) const {
    return m_caseInsensitive ? EqualNoCaseAscii(a, b) : a == b;
}

void CIniFile::Clear() {
    m_sections.clear();
    m_names.clear();
    m_headerComments.clear();
}

bool CIniFile::Load() {
    // A folder at the path opens as a stream whose first read throws.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ToFsPath(m_path), ec)) return false;
    std::ifstream in(ToFsPath(m_path), std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    Clear();

    // A file saved with a UTF-8 byte-order mark is UTF-8 (and is saved so again); every other
    // file is GBK.
    const bool utf8 = bytes.compare(0, 3, kUtf8Mark) == 0;
    if (utf8) bytes.erase(0, 3);
    m_utf8 = utf8;

    std::string current;
    bool sawHeader = false;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string raw = bytes.substr(start, end - start);
        // For a last line without a newline, end is the size, so start lands one past it and the
        // loop ends.
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (raw.empty()) continue;

        // Bytes from 0x80 up begin a GBK character and are welcome at the start of a line.
        if (StartsRefused(raw[0])) {
            std::printf("Failing on char %d\n", static_cast<unsigned char>(raw[0]));
            std::fflush(stdout);
            return false;
        }
        // Parsed in UTF-8, where no byte of a Chinese character can pass for '[' or ']'.
        const std::string line = utf8 ? ValidUtf8(raw) : AnsiToUtf8(raw);
        // The first of the four marks decides the kind of line: "a=b;c" stores "b;c" under a,
        // while ";a=b" is a comment.
        const size_t mark = line.find_first_of(";#[=");
        if (mark == std::string::npos) continue;
        switch (line[mark]) {
            case '[': {
                // The last bracket closes the name, so "[a]b]" names the section "a]b".
                const size_t close = line.rfind(']');
                if (close != std::string::npos && close > mark) {
                    current = line.substr(mark + 1, close - mark - 1);
                    AddSection(current);
                    sawHeader = true;
                }
                break;
            }
            case '=':
                // A key that appears again in a section overwrites the earlier value and keeps its
                // first position.
                SetValue(current, TrimSpaces(line.substr(0, mark)),
                         TrimSpaces(line.substr(mark + 1)), true);
                break;
            default:
                // Comments belong to the header only until the first section exists, including the
                // nameless one that an early key creates.
                if (!m_sections.empty()) {
                    AddSectionComment(current, line.substr(mark + 1));
                } else {
                    AddHeaderComment(line.substr(mark + 1));
                }
                break;
        }
    }
    // Keys before any header sit in a section without a name, which alone does not count.
    return sawHeader;
}

// Rebuilds the file from memory: blank lines follow the layout here, not the source, and a
// section's comments come before its keys wherever they stood.
bool CIniFile::Save() const {
    std::string text;
    for (const std::string& comment : m_headerComments) text += ";" + comment + "\r\n";
    if (!m_headerComments.empty()) text += "\r\n";
    for (size_t i = 0; i < m_sections.size(); ++i) {
        text += "[" + m_names[i] + "]\r\n";
        const Section& section = m_sections[i];
        for (const std::string& comment : section.comments) text += ";" + comment + "\r\n";
        for (size_t k = 0; k < section.keys.size(); ++k) {
            // A key may start with a byte that may not start a line (a load takes it from
            // behind blanks); a blank in front, which the load trims, brings it back whole.
            const std::string& key = section.keys[k];
            const bool blank = !key.empty() && StartsRefused(key[0]);
            text += (blank ? " " : "") + key + "=" + section.values[k] + "\r\n";
        }
        text += "\r\n";
    }
    return ReplaceFileContents(ToFsPath(m_path), m_utf8 ? kUtf8Mark + text : Utf8ToAnsi(text));
}

int CIniFile::FindSection(const std::string& name) const {
    // The first match wins, so a later section of the same name can be reached by position but not
    // by name.
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (SameName(m_names[i], name)) return static_cast<int>(i);
    }
    return -1;
}

int CIniFile::FindKey(int section, const std::string& key) const {
    // Takes the -1 of a failed FindSection, so callers can chain the two without a check between.
    if (section < 0 || section >= SectionCount()) return -1;
    const std::vector<std::string>& keys = m_sections[section].keys;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (SameName(keys[i], key)) return static_cast<int>(i);
    }
    return -1;
}

int CIniFile::AddSection(const std::string& name) {
    m_sections.emplace_back();
    m_names.push_back(name);
    return SectionCount() - 1;
}

bool CIniFile::SetValue(const std::string& section, const std::string& key,
                        const std::string& value, bool create) {
    int s = FindSection(section);
    if (s < 0) {
        if (!create) return false;
        s = AddSection(section);
    }
    // Taken only after AddSection, since growing m_sections may move its elements.
    Section& sec = m_sections[s];
    const int k = FindKey(s, key);
    if (k < 0) {
        if (!create) return false;
        sec.keys.push_back(key);
        sec.values.push_back(value);
        return true;
    }
    sec.values[k] = value;
    return true;
}

bool CIniFile::SetValueI(const std::string& section, const std::string& key, int value, bool) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return SetValue(section, key, text, true);
}

std::string CIniFile::GetValue(const std::string& section, const std::string& key,
                               const std::string& defValue) const {
    const int s = FindSection(section);
    const int k = FindKey(s, key);
    if (k < 0) return defValue;
    // A key position of 0 or more implies a valid section, so s needs no test of its own.
    return m_sections[s].values[k];
}

int CIniFile::GetValueI(const std::string& section, const std::string& key, int defValue) const {
    char text[16];
    std::snprintf(text, sizeof text, "%d", defValue);
    // The default travels as text through the same atoi. Stored text is read up to its first
    // non-digit: "12px" gives 12 and "abc" gives 0, not the default.
    return std::atoi(GetValue(section, key, text).c_str());
}

bool CIniFile::AddSectionComment(int section, const std::string& text) {
    if (section < 0 || section >= SectionCount()) return false;
    m_sections[section].comments.push_back(text);
    return true;
}

bool CIniFile::AddSectionComment(const std::string& section, const std::string& text) {
    // An unknown name becomes -1, which the overload by position refuses.
    return AddSectionComment(FindSection(section), text);
}

std::vector<std::string> CIniFile::SectionComments(int section) const {
    if (section < 0 || section >= SectionCount()) return {};
    return m_sections[section].comments;
}
