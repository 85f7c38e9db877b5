#pragma once
// Where the fields of a standard-information attribute's value sit: offset,
// size, meaning. Times count 100 ns from 1601-01-01 UTC.

#include <cstddef>

namespace rekovo::standard_information {

constexpr size_t kCreationTime = 0x00;      // 8: file created
constexpr size_t kModificationTime = 0x08;  // 8: content last written
// 0x10, 8: record last changed; 0x18, 8: last read; then the file attributes

}  // namespace rekovo::standard_information
