#pragma once
// Raw deflate of a file's bytes, in blocks on several threads. Each block is
// primed with the 32 KiB before it and ends on a byte boundary, so the
// blocks joined in order are one standard deflate stream.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace rekovo {

struct DeflatedFile {
    bool ok = false;    // read to its end, compressed, and every piece taken by the sink
    uint32_t crc = 0;   // CRC-32 of the bytes read
    uint64_t size = 0;  // bytes read
};

// Takes the next piece of the stream; false stops the compression.
using DeflateSink = std::function<bool(const uint8_t* bytes, size_t size)>;

// Compresses bytes as they are handed over, so a file can go into an
// archive as it is read from anywhere. The raw deflate stream (at `level`)
// goes to `sink` in order, on the thread that calls add and finish.
// `threads` compress side by side (one: the caller's thread alone, as one
// stream); memory stays within a few blocks per thread.
class StreamDeflater {
public:
    StreamDeflater(int level, unsigned threads, DeflateSink sink);
    ~StreamDeflater();
    StreamDeflater(const StreamDeflater&) = delete;
    StreamDeflater& operator=(const StreamDeflater&) = delete;

    // The next bytes of the file; false once the compression or the sink
    // failed (later bytes are then ignored).
    bool add(const uint8_t* bytes, size_t size);
    // Ends the stream after the last byte added (once).
    DeflatedFile finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Reads `fd` from its place to its end and hands the raw deflate stream of
// its bytes to `sink`, as StreamDeflater does.
DeflatedFile DeflateFile(int fd, int level, unsigned threads, const DeflateSink& sink);

// Compressing threads for this machine.
unsigned DeflateThreads();

}  // namespace rekovo
