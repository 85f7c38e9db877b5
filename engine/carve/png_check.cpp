// PNG: the signature, then chunks (length, type, data, CRC-32 over type and
// data) from IHDR to IEND.

#include <zlib.h>

#include "engine/carve/format_check.h"

namespace rekovo {
namespace {

constexpr size_t kCrcChunk = size_t{1} << 20;

bool IsChunkType(const LeReader& r, size_t at) {
    for (size_t i = 0; i < 4; ++i) {
        uint8_t c = r.u8(at + i);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

enum class ChunkCrc { matches, differs, missing };

// Whether the CRC of the chunk at `at` (type and data of `length` bytes)
// matches the one stored after it, or the bytes ran out first.
ChunkCrc CheckChunkCrc(FileBytes& bytes, uint64_t at, uint32_t length) {
    uLong crc = crc32(0, Z_NULL, 0);
    uint64_t from = at + 4;
    uint64_t end = at + 8 + length;
    while (from < end) {
        std::span<const uint8_t> part =
            bytes.view(from, static_cast<size_t>(std::min<uint64_t>(end - from, kCrcChunk)));
        if (part.empty()) return ChunkCrc::missing;
        crc = crc32(crc, part.data(), static_cast<uInt>(part.size()));
        from += part.size();
    }
    Fields stored = bytes.fields(end, 4);
    if (stored.size() < 4) return ChunkCrc::missing;
    return Be32(stored, 0) == crc ? ChunkCrc::matches : ChunkCrc::differs;
}

}  // namespace

CheckResult CheckPng(FileBytes& bytes) {
    const std::string type = "png";
    uint64_t at = 8;
    for (bool first = true;; first = false) {
        Fields head = bytes.fields(at, 8);
        // Bytes that ran out are kept: they are the file's as far as anything tells.
        if (head.size() < 8) return CutAt(type, bytes.readableEnd(at + 8));
        uint32_t length = Be32(head, 0);
        bool isHeader = head.equals(4, "IHDR");
        ChunkCrc crc = ChunkCrc::differs;
        if (length <= 0x7FFFFFFF && IsChunkType(head, 4) && first == isHeader &&
            (!isHeader || length == 13)) {
            crc = CheckChunkCrc(bytes, at, length);
        }
        if (crc != ChunkCrc::matches) {
            if (first) return std::nullopt;
            return crc == ChunkCrc::missing
                       ? CutAt(type, bytes.readableEnd(at + 12 + uint64_t{length}))
                       : CutAt(type, at);
        }
        at += 12 + uint64_t{length};
        if (head.equals(4, "IEND")) return EndAt(type, at);
    }
}

}  // namespace rekovo
