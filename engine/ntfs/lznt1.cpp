#include "engine/ntfs/lznt1.h"

#include <algorithm>
#include <cstring>

#include "engine/le_reader.h"

namespace rekovo {
namespace {

constexpr uint16_t kCompressedChunk = 0x8000;
constexpr uint16_t kSizeMask = 0x0FFF;

// Length bits of a copy token at position q of the chunk's output.
unsigned LengthBits(size_t q) {
    unsigned bits = 12;
    for (size_t v = q - 1; v > 15; v >>= 1) --bits;
    return bits;
}

// One compressed chunk of input [i, end) appended at output o.
size_t ExpandChunk(const LeReader& in, size_t i, size_t end, uint8_t* out, size_t o, size_t capacity) {
    const size_t start = o;
    while (i < end && o < capacity) {
        uint8_t flags = in.u8(i++);
        for (int bit = 0; bit < 8 && i < end && o < capacity; ++bit, flags >>= 1) {
            if ((flags & 1) == 0) {
                out[o++] = in.u8(i++);
                continue;
            }
            size_t q = o - start;
            if (i + 2 > end || q == 0) return o;
            uint16_t token = in.u16(i);
            i += 2;
            unsigned bits = LengthBits(q);
            size_t displacement = (token >> bits) + 1;
            size_t length = (token & ((1u << bits) - 1)) + 3;
            size_t from = displacement > q ? start : o - displacement;
            for (size_t n = 0; n < length && o < capacity; ++n) out[o++] = out[from++];
        }
    }
    return o;
}

}  // namespace

bool IsLznt1Stream(const uint8_t* buffer, size_t length) {
    LeReader r(buffer, length);
    size_t p = 0;
    while (true) {
        uint16_t header = r.u16(p);
        p += 2;
        if (header == 0) return length >= p;
        p += (header & kSizeMask) + 1u;
        if (length <= p) return length == p;
    }
}

size_t Lznt1Decompress(const uint8_t* input, size_t inputLength, uint8_t* output, size_t capacity) {
    LeReader in(input, inputLength);
    size_t i = 0;
    size_t o = 0;
    while (i + 2 <= inputLength && o < capacity) {
        uint16_t header = in.u16(i);
        i += 2;
        // Only a zero header ends the stream: a size field of 3 is a chunk of
        // 4 bytes, as 4 KiB of one repeated byte compress to.
        if (header == 0) break;
        size_t c = (header & kSizeMask) + 1u;
        size_t end = std::min(i + c, inputLength);
        if (header & kCompressedChunk) {
            o = ExpandChunk(in, i, end, output, o, capacity);
        } else if (o + c <= capacity) {
            std::memcpy(output + o, input + i, end - i);
            std::memset(output + o + (end - i), 0, c - (end - i));  // a cut-off chunk
            o += c;
        } else {
            o = capacity;
        }
        i += c;
    }
    return o;
}

}  // namespace rekovo
