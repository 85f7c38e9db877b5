// ZIP and the formats built on it (DOCX, XLSX, PPTX, ODT, EPUB, ...): the
// local entries in order, then the central directory, to the end of its end
// record. The first entries' names (and an OpenDocument's "mimetype") give
// the type.

#include <cstring>

#include "engine/carve/format_check.h"

namespace rekovo {
namespace {

constexpr uint32_t kLocalHeader = 0x04034B50;
constexpr uint32_t kCentralHeader = 0x02014B50;
constexpr uint32_t kDataDescriptor = 0x08074B50;
constexpr uint32_t kEndRecord = 0x06054B50;
constexpr uint32_t kZip64EndRecord = 0x06064B50;
constexpr uint32_t kZip64Locator = 0x07064B50;
constexpr size_t kScanChunk = size_t{1} << 20;
constexpr size_t kTypedEntries = 16;

class ZipType {
public:
    // Names seen in entry order; the first that tells decides.
    void seeName(std::string_view name, FileBytes& bytes, uint64_t dataAt, uint32_t storedSize) {
        if (decided_ || ++seen_ > kTypedEntries) return;
        if (name == "mimetype" && storedSize > 0 && storedSize < 80) {
            std::span<const uint8_t> content = bytes.view(dataAt, storedSize);
            std::string_view mime(reinterpret_cast<const char*>(content.data()), content.size());
            if (mime == "application/epub+zip") return decide("epub");
            if (mime == "application/vnd.oasis.opendocument.text") return decide("odt");
            if (mime == "application/vnd.oasis.opendocument.spreadsheet") return decide("ods");
            if (mime == "application/vnd.oasis.opendocument.presentation") return decide("odp");
            if (mime == "application/vnd.oasis.opendocument.graphics") return decide("odg");
        }
        if (name.starts_with("word/")) return decide("docx");
        if (name.starts_with("xl/")) return decide("xlsx");
        if (name.starts_with("ppt/")) return decide("pptx");
        if (name == "META-INF/MANIFEST.MF") return decide("jar");
        if (name == "AndroidManifest.xml") return decide("apk");
    }
    const std::string& type() const { return type_; }

private:
    void decide(const char* type) {
        type_ = type;
        decided_ = true;
    }
    std::string type_ = "zip";
    bool decided_ = false;
    size_t seen_ = 0;
};

// Where an entry's data of unknown size ends: the first data descriptor whose
// compressed size matches the bytes before it (with or without its
// signature). No value when none is found.
std::optional<uint64_t> FindDescriptor(FileBytes& bytes, uint64_t dataAt, bool zip64) {
    const size_t sizesBytes = zip64 ? 16 : 8;
    // Chunks overlap so that the bytes around every candidate are in one view.
    constexpr size_t kBehind = 16;
    constexpr size_t kAhead = 28;
    uint64_t at = dataAt;
    for (size_t skip = 0;; skip = kBehind) {
        std::span<const uint8_t> chunk = bytes.view(at, kScanChunk);
        // A view may be shorter than asked without the data ending: only one
        // too short to move on from is the last.
        bool lastChunk = chunk.size() <= kAhead + kBehind;
        if (chunk.size() < 4 + skip) return std::nullopt;
        size_t stop = lastChunk ? chunk.size() - 3 : chunk.size() - kAhead;
        for (size_t i = skip; i < stop; ++i) {
            const void* found = std::memchr(chunk.data() + i, 'P', stop - i);
            if (found == nullptr) break;
            i = static_cast<size_t>(static_cast<const uint8_t*>(found) - chunk.data());
            uint64_t p = at + i;
            uint32_t signature = LeReader(chunk).u32(i);
            if (signature == kDataDescriptor) {
                LeReader d(chunk);
                uint64_t compressed = zip64 ? d.u64(i + 8) : d.u32(i + 8);
                if (!d.failed() && compressed == p - dataAt) return p + 8 + sizesBytes;
            }
            // A descriptor without its signature, known by the header after it.
            if ((signature == kLocalHeader || signature == kCentralHeader) && i >= sizesBytes &&
                p >= dataAt + 4 + sizesBytes) {
                LeReader d(chunk);
                uint64_t compressed = zip64 ? d.u64(i - sizesBytes) : d.u32(i - sizesBytes);
                if (compressed == p - 4 - sizesBytes - dataAt) return p;
            }
        }
        if (lastChunk) return std::nullopt;
        at += stop - kBehind;
    }
}

// The end of the end record at `at` (and the zip64 records before it), when
// it names the central directory at `directoryAt` of `directoryBytes` with
// `entries` entries.
std::optional<uint64_t> EndRecordEnd(FileBytes& bytes, uint64_t at, uint64_t directoryAt,
                                     uint64_t directoryBytes, uint64_t entries) {
    Fields end = bytes.fields(at, 22);
    if (end.size() < 22 || end.u32(0) != kEndRecord) return std::nullopt;
    uint64_t recordEnd = at + 22 + end.u16(20);
    if (bytes.view(recordEnd - 1, 1).empty() && end.u16(20) != 0) return std::nullopt;
    uint64_t namedEntries = end.u16(10);
    uint64_t namedBytes = end.u32(12);
    uint64_t namedAt = end.u32(16);
    if (namedEntries == entries && namedBytes == directoryBytes && namedAt == directoryAt)
        return recordEnd;
    return std::nullopt;
}

}  // namespace

CheckResult CheckZip(FileBytes& bytes) {
    ZipType type;
    uint64_t at = 0;
    uint64_t entries = 0;
    // Local entries, each header then its data.
    for (;;) {
        Fields local = bytes.fields(at, 30);
        if (local.size() < 30) return entries == 0 ? CheckResult{} : CutAt(type.type(), at);
        if (local.u32(0) != kLocalHeader) break;
        uint16_t flags = local.u16(6);
        uint16_t method = local.u16(8);
        uint64_t compressed = local.u32(18);
        uint16_t nameBytes = local.u16(26);
        uint16_t extraBytes = local.u16(28);
        uint64_t dataAt = at + 30 + nameBytes + extraBytes;
        std::span<const uint8_t> nameView = bytes.view(at + 30, nameBytes);
        if (nameBytes == 0 || nameView.size() < nameBytes ||
            (method != 0 && method != 8 && method != 12 && method != 14 && method != 93 &&
             method != 99)) {
            return entries == 0 ? CheckResult{} : CutAt(type.type(), at);
        }
        std::string name(nameView.begin(), nameView.end());
        bool zip64 = compressed == 0xFFFFFFFF;
        if (zip64) {
            Fields extra = bytes.fields(at + 30 + nameBytes, extraBytes);
            for (size_t e = 0; e + 4 <= extra.size(); e += 4 + extra.u16(e + 2)) {
                if (extra.u16(e) == 1 && extra.u16(e + 2) >= 16) compressed = extra.u64(e + 4 + 8);
            }
        }
        type.seeName(name, bytes, dataAt, method == 0 ? static_cast<uint32_t>(compressed) : 0);
        ++entries;
        if ((flags & 8) != 0 && (compressed == 0 || zip64)) {
            std::optional<uint64_t> end = FindDescriptor(bytes, dataAt, zip64);
            // No descriptor: the entry's data runs on as far as another file does not start.
            if (!end) return CutAt(type.type(), GuessedEnd(bytes, bytes.bound()));
            at = *end;
            continue;
        }
        at = dataAt + compressed;
        if ((flags & 8) != 0) {
            Fields d = bytes.fields(at, 4);
            at += (d.u32(0) == kDataDescriptor ? 4 : 0) + 4 + (zip64 ? 16 : 8);  // CRC and sizes
        }
    }
    // The central directory, one header per local entry, then its end record.
    uint64_t directoryAt = at;
    uint64_t listed = 0;
    for (;;) {
        Fields central = bytes.fields(at, 46);
        if (central.size() < 4) return CutAt(type.type(), directoryAt);
        if (central.u32(0) != kCentralHeader) break;
        if (central.size() < 46) return CutAt(type.type(), directoryAt);
        at += 46 + uint64_t{central.u16(28)} + central.u16(30) + central.u16(32);
        ++listed;
    }
    uint64_t directoryBytes = at - directoryAt;
    Fields next = bytes.fields(at, 4);
    if (listed == entries && next.u32(0) == kZip64EndRecord) {
        Fields end64 = bytes.fields(at, 56);
        uint64_t recordEnd = at + 12 + end64.u64(4);
        bool names = !end64.failed() && end64.u64(32) == entries &&
                     end64.u64(40) == directoryBytes && end64.u64(48) == directoryAt;
        Fields locator = bytes.fields(recordEnd, 20);
        if (names && locator.u32(0) == kZip64Locator && locator.u64(8) == at) {
            // The classic end record after the locator holds 0xFF.. where the zip64 one holds the
            // counts.
            Fields end = bytes.fields(recordEnd + 20, 22);
            if (end.size() == 22 && end.u32(0) == kEndRecord)
                return EndAt(type.type(), recordEnd + 42 + end.u16(20));
        }
        return CutAt(type.type(), directoryAt);
    }
    if (listed == entries) {
        if (std::optional<uint64_t> end =
                EndRecordEnd(bytes, at, directoryAt, directoryBytes, entries)) {
            return EndAt(type.type(), *end);
        }
    }
    // The directory does not match the entries, or its end record is
    // missing: the entries are what holds.
    return CutAt(type.type(), directoryAt);
}

}  // namespace rekovo
