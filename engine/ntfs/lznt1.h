#pragma once
// LZNT1, the compression of NTFS compressed files.

#include <cstddef>
#include <cstdint>
#include <span>

namespace rekovo {

// True when the chunk sizes add up exactly to the stream's length, or a zero
// header ends the stream inside it.
bool IsLznt1Stream(std::span<const uint8_t> stream);

// Expands `input` into `output` up to a zero header or the end of the input;
// returns the bytes produced (at most output.size()). Malformed input gives a
// shorter result, never an overrun.
size_t Lznt1Decompress(std::span<const uint8_t> input, std::span<uint8_t> output);

}  // namespace rekovo
