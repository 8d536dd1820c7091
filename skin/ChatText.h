// The text rules of the chat box (CRichEditCtrlEx) that need no widget: cutting a message into
// plain runs and bracketed face codes, finding web addresses in a run, deciding which link may
// be opened, and reading a face folder's code table. Texts are UTF-8, where '[' and ']' never
// sit inside a character. Free of shared state; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The tokens of a message: a '[' ends the current run and starts a new one with itself, a ']'
// ends the run it closes, every other character joins the current run. "a[01]b" gives "a",
// "[01]", "b"; "[[01]" gives "[", "[01]".
std::vector<std::string> TokenizeChatText(const std::string& text);

// A web address found in a run: its byte offset and length.
struct ChatLink {
    size_t start = 0;
    size_t length = 0;
};
// The web addresses of a run: "http://", "https://" or "www." (ASCII case ignored) up to the
// next blank, control or non-ASCII character, or one of <>"'[] ; an address needs something after
// its prefix and starts a word.
std::vector<ChatLink> FindChatLinks(const std::string& text);

// The address to open for the text of a clicked link, cut to 511 GBK bytes first: http and
// https addresses as they are, "www." ones as http; nothing for any other text ("file:",
// "javascript:", a program name), which is never opened.
std::optional<std::string> ChatLinkTarget(const std::string& linkText);

// The face table of a face folder's config.ini as it stands: [config] "num" (0 when missing or
// negative) and the values of "key0", "key1", ... in key order, at most maxValues of them and
// never more than the file can hold, so a broken count cannot keep the reader going. num stays
// as written even where fewer values were read. Both the chat box and the face picker read it.
struct FaceConfig {
    int num = 0;
    std::vector<std::string> values;
};
FaceConfig ReadFaceConfig(const std::string& faceFolder, size_t maxValues = SIZE_MAX);

// The face codes of a face folder's config.ini: [config] "num" entries "key0".. of the form
// "code,file"; an entry without exactly two fields is left out. Empty when the file is missing.
std::map<std::string, std::string> ReadFaceMap(const std::string& faceFolder);
// The user value of a face file: atoi of its name before the first '.'.
int FaceUserValue(const std::string& fileName);
