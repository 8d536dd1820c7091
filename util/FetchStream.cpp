/*
 * Builds and parses the request line of a download, and packs and unpacks the records of its
 * answer. Both request functions apply the same limits, so a line built here also parses here once
 * its newline is off. On the answer side the reader buffers whatever Feed hands it, and Next takes
 * whole records off the front, so a caller feeds a chunk and then calls Next until it returns
 * false.
 */
#include "util/FetchStream.h"

#include <charconv>

namespace {

constexpr size_t kHeaderSize = 5;

bool SendableUrl(std::string_view url) {
    if (url.empty()) return false;
    for (const char c : url) {
        // Without the cast, a platform with signed char would see the bytes of UTF-8 text as
        // negative and refuse them.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

// The decimal number at the front of text, up to a space, which is taken too.
template <class Number>
bool TakeNumber(std::string_view& text, Number* value) {
    const size_t space = text.find(' ');
    if (space == 0 || space == std::string_view::npos) return false;
    Number read = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + space, read);
    // The digits must reach exactly to the space: "12x " is refused, and so are a number too large
    // for the type and a negative one.
    if (error != std::errc() || end != text.data() + space || read < 0) return false;
    *value = read;
    text.remove_prefix(space + 1);
    return true;
}

}  // namespace

std::string FetchRequestLine(const FetchRequest& r) {
    if (r.connectTimeoutSeconds < 0 || r.lowSpeedBytes < 0 || r.lowSpeedSeconds < 0 ||
        r.maxBytes < 0 || !SendableUrl(r.url)) {
        return {};
    }
    return std::to_string(r.connectTimeoutSeconds) + ' ' + std::to_string(r.lowSpeedBytes) + ' ' +
           std::to_string(r.lowSpeedSeconds) + ' ' + std::to_string(r.maxBytes) + ' ' + r.url +
           '\n';
}

bool ParseFetchRequest(std::string_view line, FetchRequest* request) {
    FetchRequest read;
    if (!TakeNumber(line, &read.connectTimeoutSeconds) || !TakeNumber(line, &read.lowSpeedBytes) ||
        !TakeNumber(line, &read.lowSpeedSeconds) || !TakeNumber(line, &read.maxBytes) ||
        !SendableUrl(line)) {
        return false;
    }
    read.url = std::string(line);
    *request = std::move(read);
    return true;
}

std::string FetchRecord(char type, std::string_view payload) {
    const auto size = static_cast<uint32_t>(payload.size());
    std::string record(kHeaderSize, '\0');
    record[0] = type;
    // Lowest byte first: a payload of 258 bytes (0x0102) gives 02 01 00 00.
    for (int i = 0; i < 4; ++i) record[1 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    record.append(payload);
    return record;
}

std::string FetchEndRecord(FetchOutcome outcome, std::string_view reason) {
    std::string payload(1, static_cast<char>(outcome));
    // The outcome takes one byte of the payload, so the reason is cut one short of the bound that
    // Next enforces.
    payload.append(reason.substr(0, kFetchMaxPayload - 1));
    return FetchRecord(kFetchEnd, payload);
}

void CFetchRecordReader::Feed(const char* data, size_t size) {
    if (m_broken) return;
    // What was taken goes before the buffer grows again.
    if (m_at > 0 && m_at * 2 >= m_bytes.size()) {
        // Erasing only when at least half the buffer is used up means an erase never moves more
        // bytes than it drops.
        m_bytes.erase(0, m_at);
        m_at = 0;
    }
    m_bytes.append(data, size);
}

bool CFetchRecordReader::Next(Record* record) {
    if (m_broken || m_bytes.size() - m_at < kHeaderSize) return false;
    const auto* header = reinterpret_cast<const unsigned char*>(m_bytes.data() + m_at);
    const char type = static_cast<char>(header[0]);
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(header[1 + i]) << (8 * i);
    // Judged from the header alone, so an impossible length is refused at once instead of waited
    // for. Breaking is final, because the start of the next record can no longer be found.
    if ((type != kFetchBody && type != kFetchEnd) || size > kFetchMaxPayload ||
        (type == kFetchEnd && size == 0)) {
        m_broken = true;
        return false;
    }
    // m_at stays put, so the same header is read again after the next Feed.
    if (m_bytes.size() - m_at - kHeaderSize < size) return false;
    record->type = type;
    record->payload.assign(m_bytes, m_at + kHeaderSize, size);
    m_at += kHeaderSize + size;
    return true;
}

bool CFetchRecordReader::ReadEnd(const Record& record, FetchOutcome* outcome, std::string* reason) {
    if (record.type != kFetchEnd || record.payload.empty()) return false;
    const auto code = static_cast<uint8_t>(record.payload[0]);
    // Relies on kTooLarge being the highest outcome and the values having no gaps.
    if (code > static_cast<uint8_t>(FetchOutcome::kTooLarge)) return false;
    *outcome = static_cast<FetchOutcome>(code);
    reason->assign(record.payload, 1, std::string::npos);
    return true;
}
