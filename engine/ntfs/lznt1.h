#pragma once
// LZNT1, the compression of NTFS compressed files.

#include <cstddef>
#include <cstdint>

namespace rekovo {

// True when the chunk sizes add up exactly to `length`, or a zero header
// ends the stream inside it.
bool IsLznt1Stream(const uint8_t* buffer, size_t length);

// Expands `input` into `output` up to a zero header or the end of the input;
// returns the bytes produced (at most `capacity`). Malformed input gives a shorter result, never an overrun.
size_t Lznt1Decompress(const uint8_t* input, size_t inputLength, uint8_t* output, size_t capacity);

}  // namespace rekovo
