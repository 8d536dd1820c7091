// Arbitrary bytes as the download helper's answer, fed to the record reader in pieces of varying
// sizes, and as a request line to the helper's parser. Nothing may crash; a record taken is never
// over the bound, and a request read goes out as a line that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/FetchStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    FetchRequest request;
    if (ParseFetchRequest(input, &request)) {
        const std::string line = FetchRequestLine(request);
        FetchRequest again;
        if (line.empty() ||
            !ParseFetchRequest(std::string_view(line).substr(0, line.size() - 1), &again) ||
            again.connectTimeoutSeconds != request.connectTimeoutSeconds ||
            again.lowSpeedBytes != request.lowSpeedBytes ||
            again.lowSpeedSeconds != request.lowSpeedSeconds ||
            again.maxBytes != request.maxBytes || again.url != request.url) {
            __builtin_trap();
        }
    }
    if (size == 0) return 0;
    // The first byte chooses the read size, as a socket would split the stream.
    const size_t step = 1 + data[0] % 64;
    CFetchRecordReader reader;
    CFetchRecordReader::Record record;
    for (size_t at = 1; at < size; at += step) {
        reader.Feed(input.data() + at, std::min(step, size - at));
        while (reader.Next(&record)) {
            if (record.payload.size() > kFetchMaxPayload) __builtin_trap();
            FetchOutcome outcome;
            std::string reason;
            if (record.type == kFetchEnd &&
                !CFetchRecordReader::ReadEnd(record, &outcome, &reason) &&
                static_cast<uint8_t>(record.payload[0]) <= 2) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
