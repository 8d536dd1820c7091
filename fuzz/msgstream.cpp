// Arbitrary bytes through every read operation of MsgStream: the first byte of each step picks
// the operation, the rest is its data. Only the codec's two exceptions may come out.
#include "protocol/MsgStream.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MsgStream s = MsgStream::ForReading(data, size);
    try {
        while (s.Left() > 0) {
            uint8_t op;
            s.ReadByte(op);
            s.reverse = (op & 0x80) != 0;
            int32_t i32;
            int16_t i16;
            int64_t i64;
            uint8_t byte;
            uint8_t block[64];
            char field[300];
            std::string text;
            FixedText<33> small;
            FixedText<1025> large;
            const size_t width = (op >> 3) & 0x0F;  // 0 to 15, including the refused 0
            switch (op & 7) {
                case 0:
                    s.ReadInt32(i32);
                    break;
                case 1:
                    s.ReadInt16(i16);
                    break;
                case 2:
                    s.ReadInt64(i64);
                    break;
                case 3:
                    s.ReadBlock(block, width * 4);
                    break;
                case 4:
                    s.ReadStringN(field, width == 0 ? 0 : width * 20);
                    break;
                case 5:
                    s.ReadString(small);
                    break;
                case 6:
                    s.ReadString(large);
                    break;
                default:
                    s.ReadTextBlock(text, width);
                    break;
            }
            (void)i32, (void)i16, (void)i64, (void)byte;
        }
    } catch (const biosexception&) {
    } catch (const agproexception&) {
    }
    return 0;
}
