// A game's skin config.ini names its chat bubbles ([bubble] "bubbles"), and the skin comes with
// the game's update package: the reader must take any text and give one entry per piece.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "room/GameChatRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<BubbleEntry> entries = ParseBubbles(text);
    if (text.empty() != entries.empty()) std::abort();
    return 0;
}
