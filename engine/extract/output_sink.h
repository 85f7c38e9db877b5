#pragma once
// Where extraction writes a file's bytes: an output file, stdout, or a test
// buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rekovo {

struct RecoveryContext;

class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Writes all `count` bytes; returns 0 or an errno value.
    virtual int write(const void* data, size_t count) = 0;
};

// Writes to a file descriptor the caller owns.
class FdOutputSink : public OutputSink {
public:
    explicit FdOutputSink(int fd) : fd_(fd) {}
    int write(const void* data, size_t count) override;

private:
    int fd_;
};

// Collects the bytes in memory.
class BufferOutputSink : public OutputSink {
public:
    std::vector<uint8_t> bytes;
    int write(const void* data, size_t count) override {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return 0;
    }
};

// Writes `count` bytes to `sink` and adds them to ctx.currentFileBytes, the
// one count of a file's written bytes that the writers and the save rules
// read; returns 1. A failed write loses recovered
// data, so every failure (a full disk included) shows the system's text in an
// "Error" box and throws AbortException.
int WriteOutput(RecoveryContext& ctx, OutputSink& sink, const void* data, size_t count);

// True while an extraction loop may go on: its operation was not stopped (a
// paused one waits here). Previews run as operations of their own.
bool ExtractionMayContinue(const RecoveryContext& ctx);

}  // namespace rekovo
