/*
 * Cuts chat text into plain runs and bracketed codes, finds and vets the web addresses in it, and
 * loads the face table a folder's config.ini holds. A message would pass through TokenizeChatText,
 * its runs through FindChatLinks, and a clicked address through ChatLinkTarget. ReadFaceMap builds
 * on ReadFaceConfig. Nothing is kept between calls.
 */
#include "skin/ChatText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "util/Path.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

namespace {

constexpr size_t kMaxLinkBytes = 511;

// Only the text is lowered, so prefix must be lower case. The subtraction is unsigned, so at must
// not exceed the text's size.
bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() - at < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
    }
    return true;
}

// Addresses are ASCII: a blank, a control or non-ASCII character, or a quote or bracket ends one.
bool EndsLink(unsigned char c) {
    // A zero byte is caught by the first test; strchr would otherwise match it with its string's
    // end.
    return c <= 0x20 || c >= 0x7F || std::strchr("<>\"'[]", c) != nullptr;
}

// None of these begins another, so at most one matches at a place and their order does not matter.
const char* const kLinkPrefixes[] = {"http://", "https://", "www."};

}  // namespace

std::vector<std::string> TokenizeChatText(const std::string& text) {
    std::vector<std::string> tokens;
    std::string run;
    for (char c : text) {
        if (c == '[') {
            if (!run.empty()) tokens.push_back(std::move(run));
            // The move left run unspecified, so it is set afresh here. A ']' without its '[' still
            // ends a run: "a]b" gives "a]", "b".
            run.assign(1, c);
        } else if (c == ']') {
            run.push_back(c);
            tokens.push_back(std::move(run));
            run.clear();
        } else {
            run.push_back(c);
        }
    }
    if (!run.empty()) tokens.push_back(std::move(run));
    return tokens;
}

std::vector<ChatLink> FindChatLinks(const std::string& text) {
    std::vector<ChatLink> links;
    size_t i = 0;
    while (i < text.size()) {
        // An address starts a word: not inside another one ("xhttp://" is no address).
        const bool wordStart = i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
        size_t prefix = 0;
        for (const char* p : kLinkPrefixes) {
            if (wordStart && StartsWithNoCase(text, i, p)) prefix = std::strlen(p);
        }
        if (prefix == 0) {
            ++i;
            continue;
        }
        size_t end = i + prefix;
        while (end < text.size() && !EndsLink(static_cast<unsigned char>(text[end]))) ++end;
        if (end > i + prefix) {
            links.push_back({i, end - i});
            i = end;
        } else {
            i += prefix;
        }
    }
    return links;
}

std::optional<std::string> ChatLinkTarget(const std::string& linkText) {
    const std::string text = TruncateGbk(linkText, static_cast<int>(kMaxLinkBytes));
    if (StartsWithNoCase(text, 0, "http://") || StartsWithNoCase(text, 0, "https://")) {
        return text;
    }
    // The scheme is added after the cut, so the result may be 7 bytes longer than kMaxLinkBytes.
    if (StartsWithNoCase(text, 0, "www.")) return "http://" + text;
    return std::nullopt;
}

// The name is joined on as it is, so faceFolder must end with its separator.
FaceConfig ReadFaceConfig(const std::string& faceFolder, size_t maxValues) {
    FaceConfig config;
    const std::string file = faceFolder + "config.ini";
    // Each entry takes a line of at least "keyN=" and a break: a count beyond what the file can
    // hold is cut there, so a broken count cannot keep the reader going for ever.
    std::error_code ec;
    const auto size = std::filesystem::file_size(FindFileNoCase(file), ec);
    if (ec) return config;
    config.num = std::max(0, IniReadInt("config", "num", file));
    // The + 1 allows for a last line without a break: a 60-byte file gives at most 11 values.
    const auto count = std::min<std::uintmax_t>(
        {static_cast<std::uintmax_t>(config.num), size / 6 + 1, maxValues});
    for (std::uintmax_t i = 0; i < count; ++i) {
        config.values.push_back(IniReadString("config", "key" + std::to_string(i), file));
    }
    return config;
}

std::map<std::string, std::string> ReadFaceMap(const std::string& faceFolder) {
    std::map<std::string, std::string> faces;
    std::vector<std::string> fields;
    for (const std::string& value : ReadFaceConfig(faceFolder).values) {
        if (SplitString(value, ',', fields) != 2) continue;
        // Of entries with the same code, the last one stays.
        faces[fields[0]] = fields[1];
    }
    return faces;
}

int FaceUserValue(const std::string& fileName) {
    return AtoiText(fileName.substr(0, fileName.find('.')));
}
