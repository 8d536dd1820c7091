/*
 * Holds the decisions and texts of the recharge and allowance windows as free functions without
 * state; the links are read from the ini file at each call.
 */
#include "service/RechargeRules.h"

#include "util/Path.h"
#include "util/SkinIni.h"
#include "util/StringUtil.h"

namespace RechargeRules {

// New wins if both flags are set; the gift kind is what remains when neither is.
const char* CardKind(bool newChecked, bool cardChecked) {
    if (newChecked) return "NEW";
    return cardChecked ? "CARD" : "GIT";
}

std::string PercentEncode(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The byte is unsigned so that values from 0x80 up give a valid index into kHex: 0xE4 gives 14
    // and 4, hence "%E4".
    for (unsigned char c : value) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// Only the account is encoded. The link is used as it stands and must not already contain a "?".
std::string BuildAddress(const std::string& link, const std::string& account) {
    return link + "?username=" + PercentEncode(account);
}

std::string OpenAddress(const std::string& link, const std::string& account, int userNumber) {
    return BuildAddress(link, account) + "&userid=" + std::to_string(userNumber);
}

namespace {
std::string ProgramIni() { return GetExeDir() + "config.ini"; }
}  // namespace

std::string RechargeLink() { return IniReadString("main", "rechargelink", ProgramIni()); }

std::string GiftBagLink(const std::string& skinName) {
    return IniReadString("giftbag", "giftbaglink_" + skinName, ProgramIni());
}

std::string GetLowLink(const std::string& skinName) {
    return IniReadString("getlow", "getlowlink_" + skinName, ProgramIni());
}

bool MayClaimAllowance(int32_t carried, int32_t bank, int32_t threshold) {
    // Widened before adding: 2,000,000,000 twice would overflow 32 bits. The limit itself is
    // refused: 600 + 400 against 1000 is false, 600 + 399 is true.
    return int64_t{carried} + int64_t{bank} < int64_t{threshold};
}

std::string AllowanceRefusal(int32_t threshold) {
    std::string out;
    FormatString(out, "很抱歉，金币少于%d才能领取低保", threshold);
    return out;
}

}  // namespace RechargeRules
