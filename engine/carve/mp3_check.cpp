// MP3: an optional ID3v2 tag, then MPEG audio frames, each header giving the
// frame's length, all of one stream (version, layer, sample rate); an ID3v1
// tag may close it. A stream without a tag must show a run of frames first.

#include "engine/carve/format_check.h"

namespace rekovo {
namespace {

constexpr int kFramesWithoutTag = 8;  // frames in a row before an untagged stream is believed
constexpr int kFramesAfterBreak =
    3;  // frames in a row that show a stream goes on after a damaged frame
constexpr uint64_t kResyncBytes = 4096;

struct Frame {
    uint32_t length = 0;
    uint32_t stream = 0;  // the header bits every frame of one stream shares
};

std::optional<Frame> ParseFrameHeader(std::span<const uint8_t> h) {
    if (h.size() < 4 || h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
    int version = (h[1] >> 3) & 3;  // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    int layer = (h[1] >> 1) & 3;    // 1: III, 2: II, 3: I
    int bitrateIndex = h[2] >> 4;
    int rateIndex = (h[2] >> 2) & 3;
    int padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static const uint16_t kBitrates[2][3][16] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
    static const uint32_t kRates[3] = {44100, 48000, 32000};
    bool mpeg1 = version == 3;
    uint32_t rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    uint32_t bitrate = kBitrates[mpeg1 ? 0 : 1][3 - layer][bitrateIndex] * 1000u;
    Frame frame;
    if (layer == 3) {
        frame.length = (12 * bitrate / rate + static_cast<uint32_t>(padding)) * 4;
    } else {
        uint32_t samples = (layer == 1 && !mpeg1) ? 72 : 144;
        frame.length = samples * bitrate / rate + static_cast<uint32_t>(padding);
    }
    if (frame.length < 4) return std::nullopt;
    frame.stream = uint32_t{static_cast<uint8_t>(h[1] & 0xFE)} << 8 |
                   (h[2] & 0x0C);  // version, layer, rate; not the CRC bit
    return frame;
}

// How many frames of `stream` (any stream when 0) follow one another from
// `at`, up to `enough`, and where the last of them ends.
int FramesInRow(FileBytes& bytes, uint64_t at, uint32_t stream, int enough, uint64_t& end) {
    int frames = 0;
    end = at;
    while (frames < enough) {
        std::optional<Frame> frame = ParseFrameHeader(bytes.view(end, 4));
        if (!frame || (stream != 0 && frame->stream != stream)) break;
        if (bytes.view(end + frame->length - 1, 1).empty()) break;
        stream = frame->stream;
        end += frame->length;
        ++frames;
    }
    return frames;
}

uint64_t Id3v2Length(const LeReader& tag) {
    uint64_t size = 0;
    for (size_t i = 6; i < 10; ++i) {
        if (tag.u8(i) & 0x80) return 0;
        size = size << 7 | tag.u8(i);
    }
    return 10 + size + ((tag.u8(5) & 0x10) ? 10 : 0);
}

}  // namespace

CheckResult CheckMp3(FileBytes& bytes) {
    const std::string type = "mp3";
    uint64_t at = 0;
    Fields tag = bytes.fields(0, 10);
    bool tagged = tag.equals(0, "ID3");
    if (tagged) {
        if (tag.size() < 10 || tag.u8(3) < 2 || tag.u8(3) > 4 || tag.u8(4) == 0xFF)
            return std::nullopt;
        at = Id3v2Length(tag);
        if (at == 0) return std::nullopt;
        // Some writers leave bytes between the tag and the first frame.
        uint64_t searchEnd = at + kResyncBytes;
        uint64_t end = 0;
        while (at < searchEnd &&
               FramesInRow(bytes, at, 0, kFramesAfterBreak, end) < kFramesAfterBreak) {
            if (bytes.view(at, 1).empty()) return CutAt(type, at);
            ++at;
        }
        if (at == searchEnd) return std::nullopt;
    }
    uint64_t end = 0;
    std::optional<Frame> first = ParseFrameHeader(bytes.view(at, 4));
    if (!first) return std::nullopt;
    if (!tagged && FramesInRow(bytes, at, 0, kFramesWithoutTag, end) < kFramesWithoutTag)
        return std::nullopt;
    FramesInRow(bytes, at, first->stream, INT32_MAX, end);
    Fields trailer = bytes.fields(end, 128);
    if (trailer.size() == 128 && trailer.equals(0, "TAG")) return EndAt(type, end + 128);
    // Frames of the same stream again shortly after: a frame was damaged,
    // not the stream's end. Frames from a cluster start on are another file's.
    uint64_t probeEnd = std::min(end + kResyncBytes, bytes.nextClusterStart(end));
    for (uint64_t probe = end + 1; probe < probeEnd; ++probe) {
        std::span<const uint8_t> head = bytes.view(probe, 2);
        if (head.size() < 2) break;
        uint64_t ignored = 0;
        if (head[0] == 0xFF && FramesInRow(bytes, probe, first->stream, kFramesAfterBreak,
                                           ignored) == kFramesAfterBreak) {
            return CutAt(type, end);
        }
    }
    // A frame that starts but whose bytes ran out, or the bound: cut short.
    std::optional<Frame> unfinished = ParseFrameHeader(bytes.view(end, 4));
    bool ranOut =
        (unfinished && unfinished->stream == first->stream) || bytes.reachesFormatBound(end + 4);
    return ranOut ? CutAt(type, end) : EndAt(type, end);
}

}  // namespace rekovo
