#pragma once
// The character view's lines: 32 bytes a line, each byte shown as one
// character, under a line number.

#include <cstddef>
#include <cstdint>
#include <string>

namespace rekovo {

constexpr size_t kHexLineBytes = 32;

// Lines needed for `length` bytes: the last one may be short.
uint64_t HexLineCount(uint64_t length);

// Line `line` of `data` (`length` bytes in all): "Line 00000002:" and four
// spaces, then 32 characters separated by single spaces; positions past the
// end are spaces. Bytes are read as Latin-1. Control characters (NUL among
// them) have no glyph of their own and would break the columns, so they show
// as spaces.
std::u16string HexLine(const uint8_t* data, uint64_t length, uint64_t line);

}  // namespace rekovo
