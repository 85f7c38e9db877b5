// JPEG: marker segments from SOI to EOI; after each SOS, the entropy-coded
// data is scanned for the next marker (0xFF not followed by 0x00 or RSTn).
// A Multi-Picture Format segment makes the images it lists after the first
// part of the file.

#include <algorithm>
#include <cstring>

#include "engine/carve/format_check.h"

namespace rekovo {
namespace {

constexpr size_t kScanChunk = size_t{1} << 20;

bool IsStartOfFrame(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that carry a length and may stand between SOI and EOI.
bool IsSegmentMarker(uint8_t marker) {
    return IsStartOfFrame(marker) || marker == 0xC4 || marker == 0xCC ||
           (marker >= 0xDA && marker <= 0xFE);
}

// The offset of the marker ending the entropy-coded data that starts at
// `from`, or the offset where the data ran out.
uint64_t EndOfEntropyData(FileBytes& bytes, uint64_t from, bool& ranOut) {
    uint64_t at = from;
    for (;;) {
        std::span<const uint8_t> chunk = bytes.view(at, kScanChunk);
        if (chunk.size() < 2) {
            ranOut = true;
            return at + chunk.size();
        }
        // The last byte is looked at again with the next chunk: a marker may straddle.
        const uint8_t* data = chunk.data();
        size_t length = chunk.size() - 1;
        for (size_t i = 0; i < length;) {
            const void* found = std::memchr(data + i, 0xFF, length - i);
            if (found == nullptr) break;
            i = static_cast<size_t>(static_cast<const uint8_t*>(found) - data);
            uint8_t next = data[i + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                i += next == 0xFF ? 1 : 2;
                continue;
            }
            return at + i;
        }
        at += length;
    }
}

// The end of the images a Multi-Picture Format segment (APP2 "MPF") at `at`
// lists after the first (a camera's preview or second view), each of which
// must start with SOI; 0 when it lists none or is not one.
uint64_t MultiPictureEnd(FileBytes& bytes, uint64_t at, uint16_t length) {
    Fields segment = bytes.fields(at + 4, length - 2);
    if (segment.size() < 16 || !segment.equals(0, std::string_view("MPF\0", 4))) return 0;
    const uint64_t base = at + 8;  // offsets count from the TIFF header after "MPF\0"
    bool big = segment.equals(4, "MM");
    auto u16 = [&](size_t o) -> uint32_t { return big ? Be16(segment, o) : segment.u16(o); };
    auto u32 = [&](size_t o) -> uint32_t { return big ? Be32(segment, o) : segment.u32(o); };
    size_t ifd = 4 + size_t{u32(8)};
    uint32_t count = u16(ifd);
    uint64_t end = 0;
    for (uint32_t i = 0; i < count && i < 64; ++i) {
        size_t entry = ifd + 2 + 12 * size_t{i};
        if (u16(entry) != 0xB002) continue;  // MPEntry: 16 bytes per image
        uint32_t entries = u32(entry + 4) / 16;
        uint64_t listAt = u32(entry + 8);
        Fields list = bytes.fields(base + listAt, size_t{16} * std::min<uint32_t>(entries, 64));
        for (uint32_t n = 0; n < entries && n < 64; ++n) {
            size_t e = 16 * size_t{n};
            uint64_t size = big ? Be32(list, e + 4) : list.u32(e + 4);
            uint64_t offset = big ? Be32(list, e + 8) : list.u32(e + 8);
            if (list.failed() || offset == 0) continue;  // the first image is this one
            Fields start = bytes.fields(base + offset, 3);
            if (!start.equals(0, "\xFF\xD8\xFF")) return 0;
            end = std::max(end, base + offset + size);
        }
    }
    return segment.failed() ? 0 : end;
}

}  // namespace

CheckResult CheckJpeg(FileBytes& bytes) {
    const std::string type = "jpg";
    uint64_t at = 2;  // past SOI
    bool sawFrame = false;
    bool sawScan = false;
    uint64_t otherPicturesEnd = 0;
    for (bool firstSegment = true;; firstSegment = false) {
        Fields head = bytes.fields(at, 4);
        if (head.size() < 2) return CutAt(type, at);
        uint8_t marker = head.u8(1);
        if (head.u8(0) != 0xFF) {
            if (firstSegment) return std::nullopt;
            return CutAt(type, at);
        }
        if (marker == 0xFF) {  // fill byte before a marker
            at += 1;
            continue;
        }
        if (marker == 0xD9) {
            if (sawFrame && sawScan) return EndAt(type, std::max(at + 2, otherPicturesEnd));
            return firstSegment ? CheckResult{} : CutAt(type, at);
        }
        if (!IsSegmentMarker(marker) || head.size() < 4) {
            if (firstSegment) return std::nullopt;
            return CutAt(type, at);
        }
        uint16_t length = Be16(head, 2);
        if (length < 2) return firstSegment ? CheckResult{} : CutAt(type, at);
        uint64_t segmentEnd = at + 2 + length;
        if (IsStartOfFrame(marker)) {
            Fields frame = bytes.fields(at + 4, 6);
            if (frame.failed() || frame.size() < 6) return CutAt(type, at);
            uint8_t components = frame.u8(5);
            if (components == 0 || length != 8 + 3 * components)
                return firstSegment ? CheckResult{} : CutAt(type, at);
            sawFrame = true;
        }
        if (marker == 0xE2 && otherPicturesEnd == 0)
            otherPicturesEnd = MultiPictureEnd(bytes, at, length);
        if (marker == 0xDA) {
            Fields scan = bytes.fields(at + 4, 1);
            uint8_t components = scan.u8(0);
            if (scan.failed() || !sawFrame || components == 0 || length != 6 + 2 * components) {
                return firstSegment ? CheckResult{} : CutAt(type, at);
            }
            sawScan = true;
            bool ranOut = false;
            uint64_t markerAt = EndOfEntropyData(bytes, segmentEnd, ranOut);
            if (ranOut) return CutAt(type, markerAt);
            at = markerAt;
            continue;
        }
        if (bytes.view(segmentEnd - 1, 1).empty()) return CutAt(type, at);
        at = segmentEnd;
    }
}

}  // namespace rekovo
