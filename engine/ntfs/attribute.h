#pragma once
// The attributes of a FILE record and the bounded walk over them.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/le_reader.h"

namespace rekovo {

constexpr uint32_t ATTR_STANDARD_INFORMATION = 0x10;
constexpr uint32_t ATTR_ATTRIBUTE_LIST = 0x20;
constexpr uint32_t ATTR_FILE_NAME = 0x30;
constexpr uint32_t ATTR_DATA = 0x80;
constexpr uint32_t ATTR_INDEX_ROOT = 0x90;
constexpr uint32_t ATTR_INDEX_ALLOCATION = 0xA0;
constexpr uint32_t ATTR_END = 0xFFFFFFFF;

// Any of the low eight flag bits names a compression; the sparse bit
// (0x8000) may come with them.
constexpr uint16_t ATTR_COMPRESSION_MASK = 0x00FF;
constexpr uint8_t FILE_NAME_DOS = 2;

// Record header fields.
constexpr size_t kRecordSignature = 0x00;  // "FILE"
constexpr size_t kRecordUsaOffset = 0x04;
constexpr size_t kRecordUsaCount = 0x06;
constexpr size_t kRecordFirstAttribute = 0x14;
constexpr size_t kRecordFlags = 0x16;
constexpr size_t kRecordBytesInUse = 0x18;
constexpr size_t kRecordBytesAllocated = 0x1C;
constexpr size_t kRecordBaseReference = 0x20;
constexpr size_t kRecordSequence = 0x10;
constexpr size_t kRecordOwnNumber = 0x2C;
// No record is shorter than its header and the update sequence behind it.
constexpr size_t kRecordMinBytes = 0x40;
// Record flags; the scan copies them into the item's flags as they are.
constexpr uint16_t RECORD_IN_USE = 0x0001;
constexpr uint16_t RECORD_DIRECTORY = 0x0002;
constexpr uint16_t kUsaOffsetOld = 0x2A;
constexpr uint16_t kUsaOffsetNew = 0x30;

// 0x10, 0x20, ... 0x100.
bool IsKnownAttributeType(uint32_t type);

// The file's data stream: a data attribute (or attribute-list entry) without
// a name, or whose name offset is 0.
inline bool IsUnnamedData(uint32_t type, uint16_t nameLength, uint16_t nameOffset) {
    return type == ATTR_DATA && (nameLength == 0 || nameOffset == 0);
}

// One attribute header, read through LeReader.
struct Attribute {
    size_t offset = 0;  // within the record
    uint32_t type = 0;
    uint32_t length = 0;
    bool nonResident = false;
    uint8_t nameLength = 0;
    uint16_t nameOffset = 0;
    uint16_t flags = 0;
    uint16_t id = 0;
    // Resident.
    uint32_t valueLength = 0;
    uint16_t valueOffset = 0;
    // Non-resident.
    uint64_t startVcn = 0;
    uint64_t lastVcn = 0;
    uint16_t runListOffset = 0;
    uint16_t compressionExponent = 0;
    uint64_t dataSize = 0;
    uint64_t initializedSize = 0;  // past it the content reads as zeros

    bool isUnnamedData() const { return IsUnnamedData(type, nameLength, nameOffset); }
    bool isCompressed() const { return (flags & ATTR_COMPRESSION_MASK) != 0; }
};

// The bytes of `a` itself, cut to the record's.
std::span<const uint8_t> AttributeBytes(std::span<const uint8_t> record, const Attribute& a);

// The resident value of `a`, cut to the attribute's own bytes.
LeReader ResidentValue(const uint8_t* record, size_t size, const Attribute& a);

// Walks from the first attribute by each length. Ends at the end marker, at a
// length of 0, at bytes in use, and at an attribute that does not fit in the
// buffer.
class AttributeWalk {
public:
    AttributeWalk(const uint8_t* record, size_t size);
    // The next attribute, null when the walk has ended. It is the walk's own,
    // read in place (a copy of each header read costs more than the parse of
    // it), and holds until the next call.
    const Attribute* next();
    // True when the walk ended at the end marker.
    bool metEndMarker() const { return metEnd_; }

private:
    LeReader record_;
    size_t offset_;
    size_t limit_;
    bool done_ = false;
    bool metEnd_ = false;
    Attribute current_;
};

}  // namespace rekovo
