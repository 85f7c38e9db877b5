#include "engine/ntfs/attribute.h"

#include <algorithm>

namespace rekovo {

bool IsKnownAttributeType(uint32_t type) {
    return type >= 0x10 && type <= 0x100 && type % 0x10 == 0;
}

Attribute ReadAttributeHeader(const LeReader& r, size_t offset) {
    Attribute a;
    a.offset = offset;
    a.type = r.u32(offset);
    a.length = r.u32(offset + 4);
    a.nonResident = r.u8(offset + 8) != 0;
    a.nameLength = r.u8(offset + 9);
    a.nameOffset = r.u16(offset + 10);
    a.flags = r.u16(offset + 12);
    a.id = r.u16(offset + 14);
    if (a.nonResident) {
        a.startVcn = r.u64(offset + 0x10);
        a.lastVcn = r.u64(offset + 0x18);
        a.runListOffset = r.u16(offset + 0x20);
        a.compressionExponent = r.u16(offset + 0x22);
        a.dataSize = r.u64(offset + 0x30);
    } else {
        a.valueLength = r.u32(offset + 0x10);
        a.valueOffset = r.u16(offset + 0x14);
    }
    return a;
}

LeReader ResidentValue(const uint8_t* record, size_t size, const Attribute& a) {
    size_t end = std::min<size_t>(size, a.offset + a.length);
    size_t start = a.offset + a.valueOffset;
    if (a.nonResident || start >= end) return LeReader(record, 0);
    return LeReader(record + start, std::min<size_t>(a.valueLength, end - start));
}

AttributeWalk::AttributeWalk(const uint8_t* record, size_t size)
    : record_(record, size),
      offset_(record_.u16(kRecordFirstAttribute)),
      limit_(std::min<size_t>(size, record_.u32(kRecordBytesInUse))) {}

std::optional<Attribute> AttributeWalk::next() {
    if (done_ || offset_ >= limit_ || !record_.fits(offset_, 4)) {
        done_ = true;
        return std::nullopt;
    }
    if (record_.u32(offset_) == ATTR_END) {
        done_ = metEnd_ = true;
        return std::nullopt;
    }
    Attribute a = ReadAttributeHeader(record_, offset_);
    if (a.length == 0 || !record_.fits(offset_, a.length) || a.length < 16) {
        done_ = true;
        return std::nullopt;
    }
    offset_ += a.length;
    return a;
}

}  // namespace rekovo
