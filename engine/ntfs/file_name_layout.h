#pragma once
// Where the fields of a file-name attribute's value sit: offset, size,
// meaning. Times and sizes in it are copies the file system does not keep
// current, so only the parent and the name are read.

#include <cstddef>

namespace rekovo::file_name {

constexpr size_t kParent = 0x00;      // 8: parent's record number (6 bytes), sequence (2)
constexpr size_t kNameLength = 0x40;  // 1: name in UTF-16 units
constexpr size_t kNamespace = 0x41;   // 1: 0 POSIX, 1 Win32, 2 DOS (8.3), 3 both
constexpr size_t kName = 0x42;        // 2 x kNameLength: the name, UTF-16LE

}  // namespace rekovo::file_name
