#include "engine/ntfs/run_list.h"

#include "engine/le_reader.h"

namespace rekovo {
namespace {

bool AllOnes(const uint8_t* bytes, size_t count) {
    if (count == 0) return false;
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] != 0xFF) return false;
    return true;
}

// The offset sign-extended to 64 bits, as a two's-complement pattern: added
// with wrap-around, so that damaged offsets cannot overflow.
uint64_t SignExtended(uint64_t value, size_t bytes) {
    unsigned bits = static_cast<unsigned>(8 * bytes);
    if (bits < 64 && (value >> (bits - 1)) != 0) value |= ~uint64_t{0} << bits;
    return value;
}

}  // namespace

void DecodeRunList(const uint8_t* buffer, size_t bufferSize, size_t offset, RunList& list) {
    LeReader r(buffer, bufferSize);
    uint64_t cluster = 0;
    while (r.fits(offset, 1)) {
        uint8_t header = r.u8(offset);
        size_t lengthBytes = header & 0x0F;
        size_t offsetBytes = header >> 4;
        if (header == 0 || lengthBytes > kMaxRunFieldBytes || offsetBytes > kMaxRunFieldBytes) return;
        if (!r.fits(offset + 1, lengthBytes + offsetBytes)) return;
        const uint8_t* field = buffer + offset + 1;
        if (AllOnes(field, lengthBytes) || AllOnes(field + lengthBytes, offsetBytes)) return;
        uint64_t length = r.read(offset + 1, lengthBytes);
        DataRun& run = list.emplace_back();
        if (offsetBytes > 0) {
            cluster += SignExtended(r.read(offset + 1 + lengthBytes, offsetBytes), offsetBytes);
            run.length = length;
            run.lcn = cluster;
        } else {
            run.sparseLength = length;
        }
        offset += 1 + lengthBytes + offsetBytes;
    }
}

}  // namespace rekovo
