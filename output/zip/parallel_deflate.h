#pragma once
// Raw deflate of a file in blocks on several threads. Each block is primed
// with the 32 KiB before it and ends on a byte boundary, so the blocks
// joined in order are one standard deflate stream.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace rekovo {

struct DeflatedFile {
    bool ok = false;  // read to its end, compressed, and every piece taken by the sink
    uint32_t crc = 0;  // CRC-32 of the bytes read
    uint64_t size = 0;  // bytes read
};

// Takes the next piece of the stream; false stops the compression.
using DeflateSink = std::function<bool(const uint8_t* bytes, size_t size)>;

// Reads `fd` from its place to its end and hands the raw deflate stream of
// its bytes (at `level`) to `sink`, in order, on this thread. `threads`
// compress side by side (one: this thread alone, as one stream); memory
// stays within a few blocks per thread.
DeflatedFile DeflateFile(int fd, int level, unsigned threads, const DeflateSink& sink);

// Compressing threads for this machine.
unsigned DeflateThreads();

}  // namespace rekovo
