/*
 * Decodes the attribute headers of a FILE record and steps through them without reading past the
 * buffer. AttributeWalk takes its start and limit from the record header, and each call of next()
 * fills the walk's own Attribute. That Attribute stores offsets only, so AttributeBytes and
 * ResidentValue need the same record again to reach the bytes. Both cut what they return, because
 * next() does not compare the value fields with the attribute's length.
 */
#include "engine/ntfs/attribute.h"

#include <algorithm>
#include <cstring>

#include "engine/ntfs/attribute_layout.h"

namespace rekovo {

namespace ah = attribute_header;

bool IsKnownAttributeType(uint32_t type) {
    return type >= 0x10 && type <= 0x100 && type % 0x10 == 0;
}

namespace {

// The fields of the header whose bytes start at `header`, into `a`: every
// read below is checked against the header's fixed size, which the compiler
// knows.
void HeaderFields(const uint8_t* header, size_t offset, Attribute& a) {
    const LeReader h(header, ah::kNonResidentBytes);
    a = Attribute{};
    a.offset = offset;
    a.type = h.u32(ah::kType);
    a.length = h.u32(ah::kLength);
    a.nonResident = h.u8(ah::kNonResident) != 0;
    a.nameLength = h.u8(ah::kNameLength);
    a.nameOffset = h.u16(ah::kNameOffset);
    a.flags = h.u16(ah::kFlags);
    a.id = h.u16(ah::kId);
    if (a.nonResident) {
        a.startVcn = h.u64(ah::kStartVcn);
        a.lastVcn = h.u64(ah::kLastVcn);
        a.runListOffset = h.u16(ah::kRunListOffset);
        a.compressionExponent = h.u16(ah::kCompressionExponent);
        a.dataSize = h.u64(ah::kDataSize);
        a.initializedSize = h.u64(ah::kInitializedSize);
    } else {
        a.valueLength = h.u32(ah::kValueLength);
        a.valueOffset = h.u16(ah::kValueOffset);
    }
}

// A header inside the record is read where it lies; one cut by the
// record's end is copied first, the bytes past the end read as zero.
void ReadHeaderInto(const LeReader& r, size_t offset, Attribute& a) {
    if (r.fits(offset, ah::kNonResidentBytes)) return HeaderFields(r.data() + offset, offset, a);
    uint8_t bytes[ah::kNonResidentBytes] = {};
    // The test of zero bytes at `offset` keeps the subtraction from wrapping when the offset lies
    // past the record.
    if (r.fits(offset, 0)) std::memcpy(bytes, r.data() + offset, r.size() - offset);
    HeaderFields(bytes, offset, a);
}

}  // namespace

std::span<const uint8_t> AttributeBytes(std::span<const uint8_t> record, const Attribute& a) {
    if (a.offset > record.size()) return {};
    return record.subspan(a.offset, std::min<size_t>(a.length, record.size() - a.offset));
}

LeReader ResidentValue(const uint8_t* record, size_t size, const Attribute& a) {
    // With offset 0x38, length 0x60 and value offset 0x18, the value runs from 0x50 to at most
    // 0x98, so a stored value length of 0x100 is cut to 0x48.
    size_t end = std::min<size_t>(size, a.offset + a.length);
    size_t start = a.offset + a.valueOffset;
    if (a.nonResident || start >= end) return LeReader(record, 0);
    return LeReader(record + start, std::min<size_t>(a.valueLength, end - start));
}

AttributeWalk::AttributeWalk(const uint8_t* record, size_t size)
    : record_(record, size),
      offset_(record_.u16(kRecordFirstAttribute)),
      limit_(std::min<size_t>(size, record_.u32(kRecordBytesInUse))) {}

const Attribute* AttributeWalk::next() {
    if (done_ || offset_ >= limit_ || !record_.fits(offset_, sizeof(uint32_t))) {
        done_ = true;
        return nullptr;
    }
    // Tested before the header is read: the marker needs only its four type bytes, and no length
    // has to follow it.
    if (record_.u32(offset_ + ah::kType) == ATTR_END) {
        done_ = metEnd_ = true;
        return nullptr;
    }
    ReadHeaderInto(record_, offset_, current_);
    const uint32_t length = current_.length;
    // A length of 0 would leave the walk at the same place for ever. The type is not judged here;
    // callers that care use IsKnownAttributeType.
    if (length == 0 || !record_.fits(offset_, length) || length < ah::kCommonBytes) {
        done_ = true;
        return nullptr;
    }
    offset_ += length;
    return &current_;
}

}  // namespace rekovo
