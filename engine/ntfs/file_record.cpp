/*
 * Loads a FILE record and accepts it only after three checks, each resting on the one before: the
 * header's sizes and offsets, the update sequence, and the chain of attributes. The second step
 * also changes the buffer, putting back the bytes that the sequence number replaced at stride
 * ends. ReadFileRecord chooses between the MFT stream and plain sectors as the source.
 */
#include "engine/ntfs/file_record.h"

#include <algorithm>
#include <cstring>

#include "engine/context/recovery_context.h"
#include "engine/le_reader.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/attribute_layout.h"
#include "engine/ntfs/mft_stream.h"
#include "engine/sector_reader.h"

namespace rekovo {
namespace {

bool HeaderFits(const LeReader& r, size_t size) {
    if (size < kRecordMinBytes || !r.equals(kRecordSignature, "FILE")) return false;
    uint16_t usa = r.u16(kRecordUsaOffset);
    uint16_t count = r.u16(kRecordUsaCount);
    if (usa != kUsaOffsetOld && usa != kUsaOffsetNew) return false;
    if (count == 0 || count - 1u != size / kUpdateSequenceStride) return false;
    uint32_t array = 2u * count;
    // With a count of 3 the array is 6 bytes, rounded up to 8. At 0x30 the first attribute must
    // then be at 0x38; at 0x2A the padding is 2 bytes less, which gives 0x30.
    uint32_t x = (array + 7) / 8 * 8;
    if (usa == kUsaOffsetOld && array % 8 != 0) x -= 2;
    uint16_t first = r.u16(kRecordFirstAttribute);
    if (first % 8 != 0 || first != usa + x) return false;
    uint32_t inUse = r.u32(kRecordBytesInUse);
    uint32_t allocated = r.u32(kRecordBytesAllocated);
    return inUse <= allocated && allocated == size && inUse % 8 == 0 && allocated % 8 == 0;
}

bool RepairBlockEnds(uint8_t* record, size_t size) {
    LeReader r(record, size);
    const size_t usa = r.u16(kRecordUsaOffset);
    const uint32_t inUse = r.u32(kRecordBytesInUse);
    // Only strides that lie wholly within the bytes in use are repaired: with 512-byte strides,
    // 600 bytes in use mean one.
    return !r.failed() && ApplyUpdateSequence({record, size}, usa, inUse / kUpdateSequenceStride);
}

// Whether the attribute at `offset` is sound enough for every later reader;
// gives its length. Read from the record as it lies, each field once its
// place is known to be inside the bytes in use: no header is copied out for
// a check that needs six of its fields.
bool AttributeIsSound(const LeReader& r, size_t offset, size_t inUse, uint32_t& length) {
    namespace ah = attribute_header;
    const uint32_t type = r.u32(offset + ah::kType);
    const uint8_t residence = r.u8(offset + ah::kNonResident);
    length = r.u32(offset + ah::kLength);
    if (residence > 1 || !IsKnownAttributeType(type)) return false;
    if (length == 0 || length % 8 != 0 || offset + length > inUse) return false;
    if (residence == 1)
        return type != ATTR_STANDARD_INFORMATION && length >= ah::kNonResidentBytes &&
               length >= r.u16(offset + ah::kRunListOffset);
    // The sum is made in 64 bits: an offset of 0x18 and a length of 0xFFFFFFF0 would wrap to 8 in
    // 32 bits and pass.
    return length >= ah::kResidentBytes &&
           length >= uint64_t{r.u16(offset + ah::kValueOffset)} + r.u32(offset + ah::kValueLength);
}

bool AttributesAreSound(const uint8_t* record, size_t size) {
    LeReader r(record, size);
    size_t inUse = r.u32(kRecordBytesInUse);
    size_t offset = r.u16(kRecordFirstAttribute);
    size_t count = 0;
    while (offset < inUse) {
        if (r.u32(offset + attribute_header::kType) == ATTR_END) return count > 0;
        uint32_t length = 0;
        if (!AttributeIsSound(r, offset, inUse, length)) return false;
        offset += length;
        ++count;
    }
    // The bytes in use ran out without an end marker. Such a record needs at least two sound
    // attributes, where one is enough before a marker.
    return count > 1;
}

}  // namespace

// Works in place and stops at the first mismatch, so a refused block may be partly changed. Run it
// once per block read, since a repaired stride end normally no longer holds the sequence number.
bool ApplyUpdateSequence(std::span<uint8_t> block, size_t usa, size_t strides) {
    const LeReader r(block);
    for (size_t i = 1; i <= strides; ++i) {
        const size_t end = i * kUpdateSequenceStride - 2;
        const size_t entry = usa + 2 * i;
        // The stride end carries the sequence number; the entry holds the
        // bytes it replaced. Either outside the block refuses it.
        if (!r.fits(entry, 2) || !r.fits(end, 2) || !r.fits(usa, 2) || r.u16(end) != r.u16(usa))
            return false;
        std::memcpy(block.data() + end, block.data() + entry, 2);
    }
    return true;
}

bool ValidateFileRecord(std::span<uint8_t> record) {
    const LeReader r(record);
    return HeaderFits(r, record.size()) && RepairBlockEnds(record.data(), record.size()) &&
           AttributesAreSound(record.data(), record.size());
}

bool ReadFileRecord(RecoveryContext& ctx, uint64_t lba, std::vector<uint8_t>& record) {
    // Zeroing the buffer keeps an earlier record in a reused vector from passing the checks if a
    // read leaves part of it unfilled.
    record.assign(ctx.volume.mftRecordBytes, 0);
    if (record.empty()) return false;
    if (std::optional<uint64_t> at = MftStreamSectorOf(ctx, lba))
        ReadMftSectors(ctx, *at, record.data(), ctx.volume.sectorsPerMftRecord);
    else
        ReadSectors(ctx, record.data(), record.size(), lba);
    return ValidateFileRecord(record);
}

}  // namespace rekovo
