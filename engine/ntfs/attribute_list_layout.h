#pragma once
// Where the fields of an attribute-list entry sit: offset, size, meaning.

#include <cstddef>

namespace rekovo::attribute_list_entry {

constexpr size_t kType = 0;          // 4: type of the attribute listed
constexpr size_t kLength = 4;        // 2: whole entry in bytes
constexpr size_t kNameLength = 6;    // 1: attribute's name in UTF-16 units
constexpr size_t kNameOffset = 7;    // 1: name's offset in the entry
constexpr size_t kStartVcn = 8;      // 8: first cluster of the stream the extent maps
constexpr size_t kRecord = 16;       // 8: record holding it: number (6 bytes), sequence (2)
constexpr size_t kAttributeId = 24;  // 2: attribute number within that record
constexpr size_t kHeaderBytes = 26;  // the name follows

}  // namespace rekovo::attribute_list_entry
