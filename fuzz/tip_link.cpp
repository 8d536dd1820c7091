// Tip links come from catalogues and servers: every text decodes, for every link kind, to a
// known action, and only the open action carries no message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "skin/TipLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string link(reinterpret_cast<const char*>(data), size);
    for (int kind = 0; kind <= 6; ++kind) {
        const TipLinkAction action = DecodeTipLink(kind, link);
        if (link.empty() && action.kind != TipLinkAction::Kind::None) std::abort();
        if (action.kind == TipLinkAction::Kind::Send && action.message != WM_TIPLINK_NUMBER &&
            action.message != WM_TIPLINK_VALUE && action.message != WM_TIPLINK_ID) {
            std::abort();
        }
        if (action.kind != TipLinkAction::Kind::Send && action.message != 0) std::abort();
        if (action.wParam > 0xFFFFFFFFu) std::abort();  // ids are cut to 32 bits
    }
    return 0;
}
