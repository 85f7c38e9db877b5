#pragma once
// Where the fields of a long-name piece (a 32-byte directory entry with
// attribute 0x0F) sit: offset, size, meaning.

#include <cstddef>

namespace rekovo::long_name {

// 0, 1: piece number, 0x40 on the last piece (pieces are read in the order
//       they are stored, so it is not read)
constexpr size_t kAttribute = 11;  // 1: 0x0F
constexpr size_t kType = 12;       // 1: 0 for a name piece
// 13, 1: checksum of the short name (not checked: a damaged folder keeps
//        its names)
// 26, 2: first cluster, always 0
// 2 each: the 13 UTF-16 units, five at 1, six at 14 and two at 28.
constexpr size_t kUnits[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

}  // namespace rekovo::long_name
