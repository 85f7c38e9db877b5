/*
 * Moves a file's bytes into a sink and keeps ctx.currentFileBytes in step: the count grows only
 * after the sink reports 0, and an error goes to FailWrite, which does not return. A descriptor
 * sink that leaves holes seeks over zeros, so finish() has to follow the last byte, or zeros at
 * the end would be missing from the file's length.
 */
#include "engine/extract/output_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "engine/context/abort.h"
#include "engine/context/recovery_context.h"

namespace rekovo {

int OutputSink::skip(uint64_t count) {
    static const uint8_t kZeros[65536] = {};
    while (count > 0) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, sizeof kZeros));
        // write() is virtual, so a sink that overrides only write() receives its zeros there. A
        // count of 200000 takes three full blocks and one of 3392 bytes.
        if (int error = write(kZeros, piece); error != 0) return error;
        count -= piece;
    }
    return 0;
}

int FdOutputSink::skip(uint64_t count) {
    if (holes_ == Holes::Written) return OutputSink::skip(count);
    if (count == 0) return 0;
    // off_t is signed, so a larger count could not be passed to lseek unchanged.
    if (count > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return EFBIG;
    if (lseek(fd_, static_cast<off_t>(count), SEEK_CUR) < 0) return errno;
    endsInHole_ = true;
    return 0;
}

int FdOutputSink::finish() {
    if (!endsInHole_) return 0;
    const off_t end = lseek(fd_, 0, SEEK_CUR);
    if (end < 0) return errno;
    // Seeking past the end does not lengthen a file; setting its size to the current position
    // does.
    if (ftruncate(fd_, end) != 0) return errno;
    endsInHole_ = false;
    return 0;
}

int FdOutputSink::write(const void* data, size_t count) {
    // Data written after a hole extends the file by itself, leaving finish() nothing to do.
    if (count > 0) endsInHole_ = false;
    const auto* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        ssize_t written = ::write(fd_, p, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // write() may take fewer bytes than asked, so the loop goes on with the rest.
        p += written;
        count -= static_cast<size_t>(written);
    }
    return 0;
}

namespace {

[[noreturn]] void FailWrite(RecoveryContext& ctx, const OutputSink& sink, int error) {
    const std::string where = sink.where();
    ShowErrorAndAbort(ctx,
                      where.empty() ? std::strerror(error) : where + ": " + std::strerror(error));
}

}  // namespace

int WriteOutput(RecoveryContext& ctx, OutputSink& sink, const void* data, size_t count) {
    if (count == 0) return 1;
    int error = sink.write(data, count);
    if (error != 0) FailWrite(ctx, sink, error);
    ctx.currentFileBytes += count;
    return 1;
}

void SkipOutput(RecoveryContext& ctx, OutputSink& sink, uint64_t count) {
    if (count == 0) return;
    int error = sink.skip(count);
    if (error != 0) FailWrite(ctx, sink, error);
    ctx.currentFileBytes += count;
}

bool ExtractionMayContinue(const RecoveryContext& ctx) {
    return ctx.running();
}

}  // namespace rekovo
