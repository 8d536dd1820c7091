// Chat lines come from other players through the servers, and face tables with skin packages:
// the chat box's tokeniser, link finder and face-table reader must take any bytes.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzFolder.h"
#include "skin/ChatText.h"
#include "util/CodePage.h"

namespace {

// "http://" or "https://" in any case: the scheme of every address the chat box may open.
bool IsWebTarget(const std::string& target) {
    std::string head = target.substr(0, 8);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head.compare(0, 7, "http://") == 0 || head == "https://";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string text = AnsiToUtf8(raw);  // as a line off the wire

    std::string joined;
    for (const std::string& token : TokenizeChatText(text)) {
        if (token.empty()) std::abort();
        joined += token;
    }
    if (joined != text) std::abort();  // tokens cover the text exactly, in order

    size_t last = 0;
    for (const ChatLink& link : FindChatLinks(text)) {
        if (link.start < last || link.length == 0 || link.start + link.length > text.size()) {
            std::abort();
        }
        last = link.start + link.length;
        // Every address found may be opened, and only as a web address.
        const auto target = ChatLinkTarget(text.substr(link.start, link.length));
        if (!target || !IsWebTarget(*target)) std::abort();
    }
    if (const auto target = ChatLinkTarget(text)) {
        if (!IsWebTarget(*target)) std::abort();
    }

    const std::string folder = Fuzz::Folder("fuzz-chat") + "/";
    FILE* out = std::fopen((folder + "config.ini").c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    for (const auto& [code, file] : ReadFaceMap(folder)) (void)FaceUserValue(file);
    return 0;
}
