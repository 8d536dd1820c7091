// What the program and its download helper (LobbyFetch, util/fetch/) say to each other over the
// socket between them: a request line per download, and the answer's records. Plain C++, built
// into both; any thread.
//
//   request: "<connect s> <low-speed bytes> <low-speed s> <max bytes> <url>\n", decimal numbers;
//   answer:  records of a type byte, a 4-byte little-endian length and that many bytes: pieces of
//            the body ('D'), then one end ('E'), whose first byte is the outcome and whose other
//            bytes tell why a download failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct FetchRequest {
    long connectTimeoutSeconds = 0;
    long lowSpeedBytes = 0;
    long lowSpeedSeconds = 0;
    long long maxBytes = 0;  // 0: no cap
    std::string url;
};

// The request's line, '\n' included; "" when it cannot be sent (a negative number, or an address
// that is empty or holds a control character or a space).
std::string FetchRequestLine(const FetchRequest& request);
// A request line without its '\n'; false, and request unchanged, when it is none.
bool ParseFetchRequest(std::string_view line, FetchRequest* request);

inline constexpr char kFetchBody = 'D';
inline constexpr char kFetchEnd = 'E';
// A record's payload is at most this long; the helper cuts the body to fit.
inline constexpr size_t kFetchMaxPayload = 1 << 20;

enum class FetchOutcome : uint8_t {
    kDone = 0,      // the whole body came, and over HTTP with a 2xx answer
    kFailed = 1,    // the reason says why
    kTooLarge = 2,  // the body was larger than the request's cap
};

// A record of either type; payload at most kFetchMaxPayload bytes.
std::string FetchRecord(char type, std::string_view payload);
// An end record.
std::string FetchEndRecord(FetchOutcome outcome, std::string_view reason);

// Cuts the bytes of an answer into records, however they were split on the way.
class CFetchRecordReader {
  public:
    struct Record {
        char type = 0;
        std::string payload;
    };

    void Feed(const char* data, size_t size);
    // The next whole record: true. False when none is whole yet, or the stream is broken.
    bool Next(Record* record);
    // An unknown type, a payload over the bound, or an end without its outcome: no record
    // after it is taken.
    bool Broken() const { return m_broken; }

    // An end record's outcome and reason; false when its payload holds no known outcome.
    static bool ReadEnd(const Record& record, FetchOutcome* outcome, std::string* reason);

  private:
    std::string m_bytes;
    size_t m_at = 0;  // where the next record begins in m_bytes
    bool m_broken = false;
};
