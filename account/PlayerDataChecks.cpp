/*
 * Decides what a press of OK on the two player data pages leads to, and turns stored player values
 * into what the pages show. Both checks work on the values passed in and return an outcome holding
 * a notice, a request or neither, which the caller has to carry out. Nothing is kept between
 * calls. ShownHeadOf and GenderText give the shown forms that CheckModifyInfo compares or converts
 * back.
 */
#include "account/PlayerDataChecks.h"

#include "account/TextChecks.h"
#include "util/CodePage.h"
#include "util/Md5.h"

namespace {

constexpr size_t kShortestPassword = 6;
constexpr size_t kLongestPassword = 16;
constexpr size_t kLongestSimplePassword = 9;  // all digits up to this length are too simple
constexpr char kMale[] = "男";
constexpr char kFemale[] = "女";

// Without a lobby the outcome has no notice, but clearEdits is still passed on, so the edits can
// be emptied in silence.
BankOutcome Refuse(bool hasLobby, std::string text, bool clearEdits = false) {
    BankOutcome outcome;
    outcome.clearEdits = clearEdits;
    if (hasLobby) outcome.notice = BankNotice{MsgBoxCode::Notice, std::move(text)};
    return outcome;
}

}  // namespace

BankOutcome CheckLoginPasswordChange(bool hasLobby, const std::string& newText,
                                     const std::string& repeatedText,
                                     const std::string& currentText) {
    const std::string newPassword = ReadPageEdit(newText);
    const std::string repeated = ReadPageEdit(repeatedText);
    const std::string current = ReadPageEdit(currentText);
    // These first five refusals leave clearEdits false, so the typed texts can stay for
    // correction.
    if (newPassword.empty()) return Refuse(hasLobby, "请输入新密码。");
    if (repeated.empty()) return Refuse(hasLobby, "请重复新密码。");
    if (current.empty()) return Refuse(hasLobby, "请输入当前密码。");
    if (repeated != newPassword) return Refuse(hasLobby, "新密码两次输入不同，请重新输入");
    if (newPassword == current) return Refuse(hasLobby, "新旧密码不能相同，请重新输入");
    // From here on the edits are emptied, refused or not.
    if (HasNonAsciiChar(newPassword)) return Refuse(hasLobby, "密码中有中文，请重新输入！", true);
    if (!hasLobby) return Refuse(hasLobby, {}, true);
    // Only ASCII text gets this far, and GBK stores ASCII in one byte each, so this equals the
    // number of characters.
    const size_t length = GbkLength(newPassword);
    if (length < kShortestPassword) return Refuse(hasLobby, "密码少于6个字符，请重新输入！", true);
    if (length > kLongestPassword) return Refuse(hasLobby, "密码超过16个字符，请重新输入！", true);
    // "123456789" is refused here, while the ten digits "1234567890" pass.
    if (IsAllDigits(newPassword) && length <= kLongestSimplePassword) {
        return Refuse(hasLobby, "密码过于简单，请重新输入！", true);
    }
    BankOutcome outcome;
    outcome.clearEdits = true;
    outcome.request =
        ModifyPasswordRequest{0, SaltedPasswordDigest(current), SaltedPasswordDigest(newPassword)};
    return outcome;
}

ModifyInfoOutcome CheckModifyInfo(const ShownBaseData& shown, const StoredBaseData& stored,
                                  const WordFilterFn& filter) {
    ModifyInfoOutcome outcome;
    const char gender = shown.genderText == kMale ? '1' : '0';
    std::string tested = shown.nickname;  // the filter masks its copy, never what is sent
    if (filter && filter(tested)) {
        outcome.notice = "昵称有非法字符，请重新输入！";
        return outcome;
    }
    // The page shows the stored head modulo 4, so that is what an untouched head is.
    if (gender == stored.gender && shown.nickname == stored.nickname &&
        shown.head == ShownHeadOf(stored.head)) {
        outcome.notice = "个人信息未改动，请重新输入！";
        return outcome;
    }
    outcome.request = ModifyInfoRequest{shown.head, gender, shown.nickname};
    return outcome;
}

// A stored 6 shows as 2, so submitting head 2 then counts as unchanged. The remainder keeps the
// sign: -5 gives -1, not 3.
int32_t ShownHeadOf(int32_t storedHead) { return storedHead % 4; }

std::string GenderText(char gender) { return gender == '1' ? kMale : kFemale; }

std::string UserNumberText(int64_t userId) {
    // The signed cast prints a number with bit 31 set as negative: 4294967295 becomes "-1", while
    // 4294967301 (2^32 + 5) becomes "5".
    return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(userId & 0xFFFFFFFF)));
}

std::optional<BadgeCell> VipBadgeCell(int32_t level, int32_t flag) {
    if (level < 0 || level > 2) return std::nullopt;
    // A flag of 256 has a zero low byte and picks row 0; 257 picks row 1.
    return BadgeCell{level, (flag & 0xFF) != 0 ? 1 : 0};
}

std::string UserSafeLink(const std::string& base, const std::string& account) {
    if (base.empty()) return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string link = base + "?username=";
    for (const char c : account) {
        // Must be unsigned: where char is signed, a byte such as 0xE7 would be negative and index
        // before the start of kHex. As it is, 0xE7 gives "%E7".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~';
        if (plain) {
            link += c;
        } else {
            link += '%';
            link += kHex[byte >> 4];
            link += kHex[byte & 0xF];
        }
    }
    return link;
}
