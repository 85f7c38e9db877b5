#pragma once
// Where the fields of an attribute header in a FILE record sit: offset,
// size, meaning. The common part comes first; the resident or non-resident
// part follows it.

#include <cstddef>

namespace rekovo::attribute_header {

// Common to both forms.
constexpr size_t kType = 0x00;         // 4: attribute type (0x10, 0x20, ... 0x100; 0xFFFFFFFF ends)
constexpr size_t kLength = 0x04;       // 4: whole attribute in bytes, a multiple of 8
constexpr size_t kNonResident = 0x08;  // 1: 0 resident, 1 non-resident
constexpr size_t kNameLength = 0x09;   // 1: name in UTF-16 units; 0 for none
constexpr size_t kNameOffset = 0x0A;   // 2: name's offset in the attribute
constexpr size_t kFlags = 0x0C;        // 2: compression (low byte) and sparse (0x8000) bits
constexpr size_t kId = 0x0E;           // 2: attribute number within the record
constexpr size_t kCommonBytes = 0x10;

// Resident.
constexpr size_t kValueLength = 0x10;  // 4: value in bytes
constexpr size_t kValueOffset = 0x14;  // 2: value's offset in the attribute
constexpr size_t kResidentBytes = 0x18;

// Non-resident.
constexpr size_t kStartVcn = 0x10;             // 8: first cluster of the stream this extent maps
constexpr size_t kLastVcn = 0x18;              // 8: last cluster it maps
constexpr size_t kRunListOffset = 0x20;        // 2: data runs' offset in the attribute
constexpr size_t kCompressionExponent = 0x22;  // 2: a compression unit is 2^n clusters
// 0x28, 8: allocated size, not read
constexpr size_t kDataSize = 0x30;         // 8: stream size in bytes
constexpr size_t kInitializedSize = 0x38;  // 8: bytes written; past them reads give zeros
constexpr size_t kNonResidentBytes = 0x40;

}  // namespace rekovo::attribute_header
