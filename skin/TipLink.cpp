#include "skin/TipLink.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "util/StringUtil.h"

namespace {

constexpr int kNumberKind = 3;
// Both kinds read the same "decide,id[,value]" fields.
constexpr int kFieldKinds[] = {4, 5};
constexpr WPARAM kNumberWParam = 8;

// The low 32 bits of a 64-bit decimal number read as atoi reads (clamped when out of range).
WPARAM Low32(const std::string& field) {
    const long long value = std::strtoll(field.c_str(), nullptr, 10);
    return static_cast<WPARAM>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

TipLinkAction Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return TipLinkAction{TipLinkAction::Kind::Send, message, wParam, lParam};
}

}  // namespace

TipLinkAction DecodeTipLink(int linkKind, const std::string& link) {
    if (link.empty()) return {};
    if (linkKind == kNumberKind) return Send(WM_TIPLINK_NUMBER, kNumberWParam, AtoiText(link));
    if (linkKind != kFieldKinds[0] && linkKind != kFieldKinds[1]) {
        return TipLinkAction{TipLinkAction::Kind::Open, 0, 0, 0};
    }
    std::vector<std::string> fields;
    if (SplitString(link, ',', fields) < 2) return {};
    switch (AtoiText(fields[0])) {
        case 0:
            // The value is the third field; a link without one sends nothing.
            if (fields.size() < 3) return {};
            return Send(WM_TIPLINK_VALUE, Low32(fields[1]), AtoiText(fields[2]));
        case 1:
            return Send(WM_TIPLINK_ID, Low32(fields[1]), 0);
        default:
            return {};
    }
}
