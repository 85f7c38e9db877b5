#include "engine/ntfs/lznt1.h"

#include <algorithm>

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
size_t ExpandChunk(const LeReader& in, size_t i, size_t end, std::span<uint8_t> out, size_t o) {
    const size_t start = o;
    const size_t capacity = out.size();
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

bool IsLznt1Stream(std::span<const uint8_t> stream) {
    const LeReader r(stream);
    const size_t length = stream.size();
    size_t p = 0;
    while (true) {
        uint16_t header = r.u16(p);
        p += 2;
        // A header cut off by the end reads as 0 and fails the reader.
        if (header == 0) return !r.failed();
        p += (header & kSizeMask) + 1u;
        if (length <= p) return length == p;
    }
}

size_t Lznt1Decompress(std::span<const uint8_t> input, std::span<uint8_t> output) {
    const LeReader in(input);
    const size_t capacity = output.size();
    size_t i = 0;
    size_t o = 0;
    while (in.fits(i, 2) && o < capacity) {
        uint16_t header = in.u16(i);
        i += 2;
        // Only a zero header ends the stream: a size field of 3 is a chunk of
        // 4 bytes, as 4 KiB of one repeated byte compress to.
        if (header == 0) break;
        size_t c = (header & kSizeMask) + 1u;
        size_t end = std::min(i + c, input.size());
        if (header & kCompressedChunk) {
            o = ExpandChunk(in, i, end, output, o);
        } else if (o + c <= capacity) {
            std::span<const uint8_t> stored = in.bytes(i, end - i).span();
            std::copy(stored.begin(), stored.end(), output.subspan(o).begin());
            std::fill_n(output.subspan(o + stored.size()).begin(), c - stored.size(),
                        0);  // a cut-off chunk
            o += c;
        } else {
            o = capacity;
        }
        i += c;
    }
    return o;
}

}  // namespace rekovo
