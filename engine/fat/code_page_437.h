#pragma once
// Short names are stored in the OEM code page; bytes from 0x80 up are read
// through code page 437, one UTF-16 unit per byte.

#include <cstdint>

namespace rekovo {

char16_t Cp437ToUtf16(uint8_t byte);

}  // namespace rekovo
