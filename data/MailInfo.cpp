/*
 * Turns a mail header into its 108 bytes and back, and builds a header from an entry of the lobby
 * server. One template walks the fields with their offsets, and the reader or writer passed to it
 * sets the direction, so both directions share one layout. Decoding then runs ClampItems, because
 * the count comes from the file while the pair array has a fixed size.
 */
#include "data/MailInfo.h"

#include <cstring>
#include <vector>

#include "protocol/CommonBodies.h"
#include "util/CodePage.h"
#include "util/StringUtil.h"

namespace {

// One field list for the file's reader and writer: offsets as the file lays them out.
template <class Io, class M>
void MailInfoFields(Io& io, M& m) {
    io.Int32(0, m.id);
    // The title takes bytes 4 to 36; bytes 37 to 39 are padding before param1 at 40.
    io.Text(4, MailInfo::kTitleWidth, m.title);
    io.Int32(40, m.param1);
    io.Int32(44, m.param2);
    io.Text(48, MailInfo::kSenderWidth, m.sender);
    io.Int32(72, m.time);
    io.Int32(76, m.read);
    io.Int32(80, m.itemCount);
    for (size_t i = 0; i < m.items.size(); ++i) {
        // Pairs lie 8 bytes apart: the third (i = 2) has its id at 100 and its count at 104, which
        // ends the 108 bytes.
        io.Int32(84 + 8 * i, m.items[i].id);
        io.Int32(88 + 8 * i, m.items[i].count);
    }
}

class FileReader {
  public:
    explicit FileReader(const uint8_t* bytes) : m_bytes(bytes) {}
    void Int32(size_t at, int32_t& v) const {
        const uint8_t* p = m_bytes + at;
        v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[2]) << 16 |
                                 static_cast<uint32_t>(p[3]) << 24);
    }
    void Text(size_t at, size_t width, std::string& v) const {
        const char* p = reinterpret_cast<const char*>(m_bytes + at);
        // Without its NUL the text ends with its field.
        const std::string_view gbk(p, strnlen(p, width));
        v = AnsiToUtf8(CutGbkBytes(gbk, width - 1));
    }

  private:
    const uint8_t* m_bytes;
};

class FileWriter {
  public:
    explicit FileWriter(MailBytes& bytes) : m_bytes(bytes) {}
    void Int32(size_t at, int32_t v) const {
        const auto u = static_cast<uint32_t>(v);
        for (size_t i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
    }
    void Text(size_t at, size_t width, const std::string& v) const {
        const std::string gbk = CutGbkBytes(Utf8ToAnsi(v), width - 1);
        // No NUL is copied: the cut leaves at least one byte of the field free, and the zeroed
        // array of EncodeMailInfo supplies it.
        std::memcpy(m_bytes.data() + at, gbk.data(), gbk.size());
    }

  private:
    MailBytes& m_bytes;
};

}  // namespace

MailBytes EncodeMailInfo(const MailInfo& mail) {
    MailBytes bytes{};
    FileWriter writer(bytes);
    MailInfoFields(writer, mail);
    return bytes;
}

bool DecodeMailInfo(std::string_view bytes, MailInfo& out) {
    if (bytes.size() < MailInfo::kFileSize) return false;
    MailInfo mail;
    FileReader reader(reinterpret_cast<const uint8_t*>(bytes.data()));
    MailInfoFields(reader, mail);
    ClampItems(mail);
    out = std::move(mail);
    return true;
}

void ClampItems(MailInfo& mail) {
    if (mail.itemCount < 0) mail.itemCount = 0;
    if (mail.itemCount > MailInfo::kMaxItems) mail.itemCount = MailInfo::kMaxItems;
    // With a count of 1, pairs 1 and 2 are zeroed, so leftovers there cannot make two mails
    // compare unequal.
    for (size_t i = static_cast<size_t>(mail.itemCount); i < mail.items.size(); ++i) {
        mail.items[i] = MailItem{};
    }
}

MailInfo MailInfoFromEntry(const PlayerMailEntry& entry) {
    MailInfo mail;
    mail.id = entry.mailId;
    mail.title = entry.title.Str();
    mail.param1 = entry.value3;
    mail.param2 = entry.value4;
    mail.sender = entry.sender.Str();
    mail.time = entry.value6;
    mail.read = entry.value5;
    std::vector<std::string> parts;
    const int count = SplitString(entry.attachment.Str(), ',', parts);
    mail.itemCount = count < MailInfo::kMaxItems ? count : MailInfo::kMaxItems;
    for (int i = 0; i < mail.itemCount; ++i) {
        std::vector<std::string> fields;
        // From "1:200:5,7" the count stays 2: pair 0 becomes {200, 5}, and the one-field second
        // part leaves pair 1 zero.
        if (SplitString(parts[static_cast<size_t>(i)], ':', fields) != 3) continue;
        mail.items[static_cast<size_t>(i)] = {AtoiText(fields[1]), AtoiText(fields[2])};
    }
    return mail;
}
