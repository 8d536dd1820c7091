// The plain rules of the card dialog, the recharge page and the allowance dialog: the card
// kind chosen by the checks, the page addresses, and who may claim the allowance.
#pragma once

#include <cstdint>
#include <string>

namespace RechargeRules {

// Card-kind checks.
constexpr int kCheckCard = 500;
constexpr int kCheckNew = 501;
constexpr int kCheckGift = 502;

// "NEW" when 501 is checked, else "CARD" when 500 is, else "GIT".
const char* CardKind(bool newChecked, bool cardChecked);

// A query value percent-encoded: every byte but ALPHA, DIGIT, "-", ".", "_", "~".
std::string PercentEncode(const std::string& value);
// "<link>?username=<account>" (the page as built, before a login).
std::string BuildAddress(const std::string& link, const std::string& account);
// "<link>?username=<account>&userid=<user number>".
std::string OpenAddress(const std::string& link, const std::string& account, int userNumber);

// The program directory's "config.ini" addresses: [main] rechargelink, [giftbag]
// giftbaglink_<skin>, [getlow] getlowlink_<skin>.
std::string RechargeLink();
std::string GiftBagLink(const std::string& skinName);
std::string GetLowLink(const std::string& skinName);

// The allowance is for a player whose carried and bank gold together (in 64 bits) are below
// the threshold.
bool MayClaimAllowance(int32_t carried, int32_t bank, int32_t threshold);
// The refusal for too much gold.
std::string AllowanceRefusal(int32_t threshold);

}  // namespace RechargeRules
