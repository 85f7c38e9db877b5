// The formats the carver knows, by the signature a file of each starts with.

#include <array>
#include <cstring>

#include "engine/carve/format_check.h"

namespace rekovo {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

bool HasPrefix(std::span<const uint8_t> head, const char* text, size_t length, size_t at = 0) {
    return head.size() >= at + length && std::memcmp(head.data() + at, text, length) == 0;
}

bool JpegStart(std::span<const uint8_t> h) {
    return HasPrefix(h, "\xFF\xD8\xFF", 3);
}
bool PngStart(std::span<const uint8_t> h) {
    return HasPrefix(h, "\x89PNG\r\n\x1A\n", 8);
}
bool GifStart(std::span<const uint8_t> h) {
    return HasPrefix(h, "GIF87a", 6) || HasPrefix(h, "GIF89a", 6);
}
bool BmpStart(std::span<const uint8_t> h) {
    return HasPrefix(h, "BM", 2) && HasPrefix(h, "\0\0\0\0", 4, 6);
}
bool TiffStart(std::span<const uint8_t> h) {
    return HasPrefix(h, "II*\0", 4) || HasPrefix(h, "MM\0*", 4);
}
bool IsoMediaStart(std::span<const uint8_t> h) {
    return HasPrefix(h, "ftyp", 4, 4);
}
bool RiffStart(std::span<const uint8_t> h) {
    return HasPrefix(h, "RIFF", 4);
}
bool PdfStart(std::span<const uint8_t> h) {
    return HasPrefix(h, "%PDF-", 5);
}
bool ZipStart(std::span<const uint8_t> h) {
    return HasPrefix(h, "PK\x03\x04", 4);
}
bool SqliteStart(std::span<const uint8_t> h) {
    return HasPrefix(h, "SQLite format 3\0", 16);
}
// An ID3 tag, or what could be an MPEG audio frame header: the checker
// wants a run of frames before it believes one.
bool Mp3Start(std::span<const uint8_t> h) {
    return HasPrefix(h, "ID3", 3) || (h.size() >= 2 && h[0] == 0xFF && (h[1] & 0xE0) == 0xE0);
}

// JPEG before MP3: both start with 0xFF, and the checkers tell them apart.
// Each bound is past the largest file of its kind that cameras, phones and
// programs write: JPEG panoramas, raw files, hours of video or sound.
const std::array<CarveFormat, 11> kFormats = {{
    {JpegStart, CheckJpeg, 128 * kMiB},
    {PngStart, CheckPng, 256 * kMiB},
    {GifStart, CheckGif, 64 * kMiB},
    {BmpStart, CheckBmp, 512 * kMiB},
    {TiffStart, CheckTiff, 512 * kMiB},
    {IsoMediaStart, CheckIsoMedia, 16384 * kMiB},
    {RiffStart, CheckRiff, 8192 * kMiB},
    {PdfStart, CheckPdf, 512 * kMiB},
    {ZipStart, CheckZip, 4096 * kMiB},
    {SqliteStart, CheckSqlite, 4096 * kMiB},
    {Mp3Start, CheckMp3, 256 * kMiB},
}};

}  // namespace

std::span<const CarveFormat> CarveFormats() {
    return kFormats;
}

const CarveFormat* FormatStartingWith(std::span<const uint8_t> head) {
    for (const CarveFormat& format : kFormats) {
        if (format.startsHere(head)) return &format;
    }
    return nullptr;
}

uint64_t GuessedEnd(FileBytes& bytes, uint64_t end) {
    for (uint64_t at = bytes.nextClusterStart(0); at < end; at = bytes.nextClusterStart(at)) {
        std::span<const uint8_t> head = bytes.view(at, kSignatureBytes);
        if (head.empty() || FormatStartingWith(head) != nullptr) return bytes.readableEnd(at);
    }
    return bytes.readableEnd(end);
}

std::optional<CarvedFile> IdentifyFileAt(ByteWindow& window, uint64_t first) {
    std::span<const uint8_t> head = window.view(first, kSignatureBytes);
    const CarveFormat* format = FormatStartingWith(head);
    if (format == nullptr) return std::nullopt;
    FileBytes bytes(window, first, format->bound);
    CheckResult match = format->check(bytes);
    if (!match || match->size == 0) return std::nullopt;
    CarvedFile file{match->type, first, match->size, !match->endFound};
    // A file is never longer than its bound nor runs into bytes that could
    // not be read: it is cut there, and its end is then a guess.
    uint64_t readable = bytes.readableEnd(match->size);
    if (readable < file.size) {
        file.size = readable;
        file.sizeGuessed = true;
    }
    if (file.size == 0) return std::nullopt;
    return file;
}

}  // namespace rekovo
