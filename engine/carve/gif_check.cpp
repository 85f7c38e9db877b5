// GIF: header and logical screen, then blocks (images, extensions) made of
// sub-blocks, to the trailer 0x3B.

#include "engine/carve/format_check.h"

namespace rekovo {
namespace {

// The offset past the sub-blocks starting at `at` (up to and with their
// empty terminator), or no value when the bytes ran out at `ranOutAt`.
std::optional<uint64_t> SkipSubBlocks(FileBytes& bytes, uint64_t at, uint64_t& ranOutAt) {
    for (;;) {
        std::span<const uint8_t> chunk = bytes.view(at, 64 * 1024);
        if (chunk.empty()) {
            ranOutAt = bytes.readableEnd(at);
            return std::nullopt;
        }
        size_t i = 0;
        while (i < chunk.size()) {
            uint8_t length = chunk[i];
            if (length == 0) return at + i + 1;
            i += 1 + size_t{length};
        }
        at += i;
    }
}

uint64_t ColorTableBytes(uint8_t flags) {
    return (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0;
}

}  // namespace

CheckResult CheckGif(FileBytes& bytes) {
    const std::string type = "gif";
    Fields screen = bytes.fields(6, 7);
    if (screen.size() < 7 || screen.u16(0) == 0 || screen.u16(2) == 0) return std::nullopt;
    uint64_t at = 13 + ColorTableBytes(screen.u8(4));
    bool sawImage = false;
    for (;;) {
        Fields block = bytes.fields(at, 10);
        if (block.size() < 1) return CutAt(type, at);
        uint8_t introducer = block.u8(0);
        if (introducer == 0x3B) {
            if (!sawImage) return std::nullopt;
            return EndAt(type, at + 1);
        }
        uint64_t dataAt = 0;
        if (introducer == 0x21 && block.size() >= 2) {
            dataAt = at + 2;
        } else if (introducer == 0x2C && block.size() == 10) {
            uint64_t tableEnd = at + 10 + ColorTableBytes(block.u8(9));
            Fields codeSize = bytes.fields(tableEnd, 1);
            if (codeSize.size() < 1 || codeSize.u8(0) < 1 || codeSize.u8(0) > 12)
                return CutAt(type, at);
            dataAt = tableEnd + 1;
            sawImage = true;
        } else {
            if (!sawImage && at == 13 + ColorTableBytes(screen.u8(4))) return std::nullopt;
            return CutAt(type, at);
        }
        // A block whose bytes ran out is kept as far as it goes.
        uint64_t ranOutAt = 0;
        std::optional<uint64_t> end = SkipSubBlocks(bytes, dataAt, ranOutAt);
        if (!end) return CutAt(type, ranOutAt);
        at = *end;
    }
}

}  // namespace rekovo
