/*
 * Formats a byte buffer one row at a time, filling a short last row with spaces to keep the
 * columns.
 */
#include "engine/preview/hex_line.h"

#include <cstdio>

namespace rekovo {
namespace {

char16_t ShownCharacter(uint8_t byte) {
    bool control = byte < 0x20 || (byte >= 0x7F && byte < 0xA0);
    return control ? u' ' : static_cast<char16_t>(byte);
}

}  // namespace

uint64_t HexLineCount(uint64_t length) {
    // Rounds up: 33 bytes need 2 lines, 0 bytes none.
    return (length + kHexLineBytes - 1) / kHexLineBytes;
}

std::u16string HexLine(const uint8_t* data, uint64_t length, uint64_t line) {
    char number[32];
    std::snprintf(number, sizeof number, "Line %08llu:    ", static_cast<unsigned long long>(line));
    std::u16string text(number, number + std::char_traits<char>::length(number));
    const uint64_t start = line * kHexLineBytes;
    for (size_t i = 0; i < kHexLineBytes; ++i) {
        if (i > 0) text += u' ';
        uint64_t offset = start + i;
        // The bounds test comes before the read, so a short line takes nothing from beyond the
        // buffer.
        text += offset < length ? ShownCharacter(data[offset]) : u' ';
    }
    return text;
}

}  // namespace rekovo
