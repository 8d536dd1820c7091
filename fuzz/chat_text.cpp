// Chat lines come from other players through the servers, and face tables with skin packages:
// the chat box's tokeniser, link finder and face-table reader must take any bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "skin/ChatText.h"
#include "util/CodePage.h"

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
        const auto target = ChatLinkTarget(text.substr(link.start, link.length));
        if (!target || target->compare(0, 4, "http") != 0) std::abort();
    }
    if (const auto target = ChatLinkTarget(text)) {
        if (target->compare(0, 7, "http://") != 0 && target->compare(0, 8, "https://") != 0) {
            std::abort();
        }
    }

    static const std::string folder = "/tmp/fuzz_chat_" + std::to_string(getpid()) + "/";
    static const bool made = [] {
        return mkdir(folder.c_str(), 0700) == 0 || access(folder.c_str(), W_OK) == 0;
    }();
    if (!made) return 0;
    FILE* out = std::fopen((folder + "config.ini").c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    for (const auto& [code, file] : ReadFaceMap(folder)) (void)FaceUserValue(file);
    return 0;
}
