#include "engine/extract/output_sink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/context/abort.h"
#include "engine/context/recovery_context.h"

namespace rekovo {

int FdOutputSink::write(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        ssize_t written = ::write(fd_, p, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += written;
        count -= static_cast<size_t>(written);
    }
    return 0;
}

int WriteOutput(RecoveryContext& ctx, OutputSink& sink, const void* data, size_t count) {
    if (count == 0) return 1;
    int error = sink.write(data, count);
    if (error != 0) ShowErrorAndAbort(ctx, std::strerror(error));
    ctx.currentFileBytes += count;
    return 1;
}

bool ExtractionMayContinue(const RecoveryContext& ctx) {
    return ctx.running();
}

}  // namespace rekovo
