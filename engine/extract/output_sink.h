#pragma once
// Where extraction writes a file's bytes: an output file, stdout, or a test
// buffer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rekovo {

struct RecoveryContext;

class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Writes all `count` bytes; returns 0 or an errno value.
    virtual int write(const void* data, size_t count) = 0;
    // Adds `count` zero bytes; here by writing them.
    virtual int skip(uint64_t count);
    // After the last byte: 0 or an errno value.
    virtual int finish() { return 0; }
    // The destination path, for messages; "" when there is none to name.
    virtual std::string where() const { return ""; }
};

// Whether zeros may be left as a hole in the file.
enum class Holes { Written, Left };

// Writes to a file descriptor the caller owns. With Holes::Left (for a file
// of its own, opened without O_APPEND) zeros are a seek past them, and
// finish() sets the size when the file ends in one, so a sparse file stays
// sparse where the destination can hold holes.
class FdOutputSink : public OutputSink {
public:
    explicit FdOutputSink(int fd, std::string path = "", Holes holes = Holes::Written)
        : fd_(fd), path_(std::move(path)), holes_(holes) {}
    int write(const void* data, size_t count) override;
    int skip(uint64_t count) override;
    int finish() override;
    std::string where() const override { return path_; }

private:
    int fd_;
    std::string path_;
    Holes holes_;
    bool endsInHole_ = false;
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
// data, so every failure (a full disk included) shows the system's text, and
// the path written when the sink has one, in an "Error" box and throws
// AbortException.
int WriteOutput(RecoveryContext& ctx, OutputSink& sink, const void* data, size_t count);

// Adds `count` zero bytes as WriteOutput would write them, as a hole where
// the sink leaves holes.
void SkipOutput(RecoveryContext& ctx, OutputSink& sink, uint64_t count);

// True while an extraction loop may go on: its operation was not stopped (a
// paused one waits here). Previews run as operations of their own.
bool ExtractionMayContinue(const RecoveryContext& ctx);

}  // namespace rekovo
