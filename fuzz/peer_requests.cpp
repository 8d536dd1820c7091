// The local platform's reading of what a lobby sends, on arbitrary bytes: the frame cutter takes
// them in chunks and every frame is read by the body table of its id. A body is read whole or
// named malformed; a text field read holds less than its width; nothing reads outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/LinkFrame.h"
#include "testing/peer/FrameCutter.h"
#include "testing/peer/RequestBodies.h"

namespace {

// The ids the lobby sends, so that short inputs reach every body.
const int kIds[] = {4,     20,    26,    30,    31,    60,    100,   110,   120,   10001, 10020,
                    11001, 11020, 11030, 11053, 11091, 11093, 11120, 11130, 12001, 12040, 13010,
                    13020, 13030, 13080, 13090, 13091, 13092, 13100, 13110, 13130};

void Check(const Peer::DecodedBody& body, size_t length) {
    if (!body.ok()) return;
    size_t bytes = 0;
    for (const Peer::BodyField& f : body.fields) {
        if (f.kind == Peer::BodyField::kText) bytes += f.gbk.size();
        if (f.kind == Peer::BodyField::kBlock) bytes += f.text.size();
    }
    if (bytes > length) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte: the body kind to read the rest as directly, and the chunk size for the
    // cutter.
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const int id = kIds[data[0] % (sizeof kIds / sizeof kIds[0])];
    Check(Peer::DecodeRequest(id, rest), rest.size());

    Peer::CFrameCutter cutter;
    const size_t chunk = 1 + data[0] % 64;
    for (size_t at = 0; at < rest.size(); at += chunk) {
        cutter.Append(std::string_view(rest).substr(at, chunk));
        Peer::Frame frame;
        while (cutter.Next(frame)) {
            if (frame.body.size() > static_cast<size_t>(MAX_LINK_BODY)) std::abort();
            Check(Peer::DecodeRequest(frame.type, frame.body), frame.body.size());
        }
    }
    if (cutter.Pending() > rest.size()) std::abort();
    return 0;
}
