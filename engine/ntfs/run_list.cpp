#include "engine/ntfs/run_list.h"

#include "engine/le_reader.h"

namespace rekovo {
namespace {

bool AllOnes(const LeReader& field) {
    if (field.size() == 0) return false;
    for (size_t i = 0; i < field.size(); ++i)
        if (field.u8(i) != 0xFF) return false;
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

void DecodeRunList(std::span<const uint8_t> bytes, size_t offset, RunList& list) {
    LeReader r(bytes);
    r.seek(offset);
    uint64_t cluster = 0;
    while (true) {
        // Each run: a header byte whose halves give the sizes of the length
        // and offset fields that follow it.
        uint8_t header = r.nextU8();
        size_t lengthBytes = header & 0x0F;
        size_t offsetBytes = header >> 4;
        if (r.failed() || header == 0 || lengthBytes > kMaxRunFieldBytes ||
            offsetBytes > kMaxRunFieldBytes)
            return;
        LeReader lengthField = r.nextBytes(lengthBytes);
        LeReader offsetField = r.nextBytes(offsetBytes);
        if (r.failed() || AllOnes(lengthField) || AllOnes(offsetField)) return;
        uint64_t length = lengthField.read(0, lengthBytes);
        DataRun& run = list.emplace_back();
        if (offsetBytes > 0) {
            cluster += SignExtended(offsetField.read(0, offsetBytes), offsetBytes);
            run.length = length;
            run.lcn = cluster;
        } else {
            run.sparseLength = length;
        }
    }
}

}  // namespace rekovo
