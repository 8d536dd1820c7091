// Golden wire bytes for message bodies, built from the body tables field by field with
// Testing::CWire (which shares no code with MsgStream), and the check of a (record, bytes) pair
// in both directions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/MsgStream.h"
#include "testing/Wire.h"

// Golden records name only the fields that matter; the rest are zero.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace golden {

using Bytes = std::vector<uint8_t>;

using Wire = Testing::CWire;

template <class R>
using Reader = MsgStream& (*)(MsgStream&, R&);
template <class R>
using Writer = MsgStream& (*)(MsgStream&, const R&);

// Writing the record gives exactly the bytes; reading the bytes gives the record and uses them
// all.
template <class R>
void CheckBothWays(const R& record, const Bytes& wire, Reader<R> read, Writer<R> write) {
    std::vector<uint8_t> buffer(10200, 0);
    MsgStream w = MsgStream::ForWriting(buffer.data(), buffer.size());
    write(w, record);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(w.Used())), wire);
    auto got = std::make_unique<R>();
    MsgStream r = MsgStream::ForReading(wire.data(), wire.size());
    read(r, *got);
    EXPECT_TRUE(*got == record);
    EXPECT_EQ(r.Left(), 0u);
}

// The bytes read into a record.
template <class R>
std::unique_ptr<R> ReadAll(const Bytes& wire, Reader<R> read, size_t* left = nullptr) {
    auto got = std::make_unique<R>();
    MsgStream r = MsgStream::ForReading(wire.data(), wire.size());
    read(r, *got);
    if (left) *left = r.Left();
    return got;
}

struct Case {
    const char* name;
    std::function<void()> check;
};

template <class R>
Case Both(const char* name, R record, Wire wire, Reader<R> read, Writer<R> write) {
    return {name, [=] { CheckBothWays(record, wire.bytes(), read, write); }};
}

inline void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// Which exception reading the bytes throws: "bios1", "bios2", "agpro2" or "none".
template <class R>
std::string Outcome(const Bytes& wire, Reader<R> read) {
    auto record = std::make_unique<R>();
    MsgStream s = MsgStream::ForReading(wire.data(), wire.size());
    try {
        read(s, *record);
    } catch (const biosexception& e) {
        return "bios" + std::to_string(e.reason());
    } catch (const agproexception& e) {
        return "agpro" + std::to_string(e.reason());
    }
    return "none";
}

}  // namespace golden
