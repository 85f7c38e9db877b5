// RIFF (AVI, WAV, WEBP): the header's size, with the chunks inside walked to
// it; an AVI's later RIFF AVIX parts follow on.

#include "engine/carve/format_check.h"

namespace rekovo {
namespace {

bool IsFourCc(const LeReader& r, size_t at) {
    for (size_t i = 0; i < 4; ++i) {
        uint8_t c = r.u8(at + i);
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

// Walks the chunks of a RIFF part from `at` to `end`; where a chunk header
// is not one, or a chunk passes the end, the part is cut.
std::optional<uint64_t> BadChunkIn(FileBytes& bytes, uint64_t at, uint64_t end) {
    while (at + 8 <= end) {
        Fields chunk = bytes.fields(at, 8);
        if (chunk.size() < 8) return std::nullopt;  // the data ran out: the caller's cut
        uint64_t chunkEnd = at + 8 + chunk.u32(4);
        if (!IsFourCc(chunk, 0) || chunkEnd > end) return at;
        at = chunkEnd + (chunkEnd & 1);
    }
    return std::nullopt;
}

}  // namespace

CheckResult CheckRiff(FileBytes& bytes) {
    Fields header = bytes.fields(0, 20);
    if (header.size() < 20) return std::nullopt;
    std::string type;
    if (header.equals(8, "AVI ")) {
        type = "avi";
    } else if (header.equals(8, "WAVE")) {
        type = "wav";
    } else if (header.equals(8, "WEBP") && header.equals(12, "VP8")) {
        type = "webp";
    } else {
        return std::nullopt;
    }
    if (!IsFourCc(header, 12) || header.u32(4) < 12) return std::nullopt;
    uint64_t at = 0;
    for (;;) {
        uint64_t partEnd = at + 8 + uint64_t{bytes.fields(at, 8).u32(4)};
        if (std::optional<uint64_t> bad = BadChunkIn(bytes, at + 12, partEnd)) {
            if (*bad == 12) return std::nullopt;
            return CutAt(type, *bad);
        }
        at = partEnd;
        Fields next = bytes.fields(at, 12);
        if (type != "avi" || !next.equals(0, "RIFF") || !next.equals(8, "AVIX"))
            return EndAt(type, at);
    }
}

}  // namespace rekovo
