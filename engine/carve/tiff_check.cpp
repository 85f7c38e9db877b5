// TIFF and the camera raw files built on it (CR2, NEF, ARW, DNG): the file
// ends at the last byte anything in it points at, found by walking the IFD
// chain, the sub-IFDs, the Exif IFD, and the strips, tiles and previews
// every IFD names.

#include <algorithm>
#include <vector>

#include "engine/carve/format_check.h"

namespace rekovo {
namespace {

constexpr uint16_t kStripOffsets = 273;
constexpr uint16_t kStripByteCounts = 279;
constexpr uint16_t kTileOffsets = 324;
constexpr uint16_t kTileByteCounts = 325;
constexpr uint16_t kPreviewOffset = 513;  // JPEGInterchangeFormat
constexpr uint16_t kPreviewLength = 514;
constexpr uint16_t kSonyRawOffset = 0x7200;  // SR2SubIFDOffset, in Sony's private IFD
constexpr uint16_t kSonyRawLength = 0x7201;
constexpr uint16_t kSubIfds = 330;
constexpr uint16_t kExifIfd = 34665;
constexpr uint16_t kGpsIfd = 34853;
constexpr uint16_t kInteropIfd = 40965;
constexpr uint16_t kMake = 271;
constexpr uint16_t kDngVersion = 50706;
constexpr uint16_t kPrivateIfd = 50740;  // DNGPrivateData; Sony's SR2Private IFD
constexpr size_t kMaxIfds = 1024;        // pages of a multi-page TIFF, and their sub-IFDs
constexpr uint16_t kMaxEntries = 2048;

class TiffWalk {
public:
    TiffWalk(FileBytes& bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    uint64_t u16(const LeReader& r, size_t at) const {
        return bigEndian_ ? Be16(r, at) : r.u16(at);
    }
    uint64_t u32(const LeReader& r, size_t at) const {
        return bigEndian_ ? Be32(r, at) : r.u32(at);
    }

    // Walks the IFD at `offset`; false when it is not one (its bytes are cut
    // or hold impossible fields), and the walk then ends short.
    bool walkIfd(uint64_t offset, uint64_t& nextIfd) {
        if (offset < 8 || offset >= bytes_.bound() || walked_.size() >= kMaxIfds) return false;
        walked_.push_back(offset);
        Fields countField = bytes_.fields(offset, 2);
        uint64_t count = u16(countField, 0);
        if (countField.failed() || count == 0 || count > kMaxEntries) return false;
        size_t tableBytes = static_cast<size_t>(2 + 12 * count + 4);
        Fields table = bytes_.fields(offset, tableBytes);
        if (table.size() < tableBytes) return false;
        // What this IFD reaches counts only once all of it has passed.
        uint64_t reach = offset + tableBytes;
        std::vector<uint64_t> offsets[4], lengths[4];  // strips, tiles, preview, Sony raw
        std::vector<uint64_t> ifds;
        for (size_t i = 0; i < count; ++i) {
            size_t entry = 2 + 12 * i;
            uint16_t tag = static_cast<uint16_t>(u16(table, entry));
            uint16_t fieldType = static_cast<uint16_t>(u16(table, entry + 2));
            uint64_t values = u32(table, entry + 4);
            uint64_t unit = TypeSize(fieldType);
            if (unit == 0) return false;
            uint64_t valueBytes = unit * values;
            if (valueBytes > bytes_.bound()) return false;
            uint64_t valueAt = offset + entry + 8;
            if (valueBytes > 4) {
                valueAt = u32(table, entry + 8);
                reach = std::max(reach, valueAt + valueBytes);
            }
            if (tag == kMake) make_ = readText(valueAt, valueBytes);
            if (tag == kDngVersion) isDng_ = true;
            bool isWord = fieldType == 3 || fieldType == 4 || fieldType == 13;
            if (!isWord) continue;
            std::vector<uint64_t>* list = nullptr;
            switch (tag) {
                case kStripOffsets:
                    list = &offsets[0];
                    break;
                case kStripByteCounts:
                    list = &lengths[0];
                    break;
                case kTileOffsets:
                    list = &offsets[1];
                    break;
                case kTileByteCounts:
                    list = &lengths[1];
                    break;
                case kPreviewOffset:
                    list = &offsets[2];
                    break;
                case kPreviewLength:
                    list = &lengths[2];
                    break;
                case kSonyRawOffset:
                    list = &offsets[3];
                    break;
                case kSonyRawLength:
                    list = &lengths[3];
                    break;
                case kSubIfds:
                case kExifIfd:
                case kGpsIfd:
                case kInteropIfd:
                case kPrivateIfd:
                    list = &ifds;
                    break;
                default:
                    break;
            }
            if (list != nullptr && !readWords(valueAt, values, unit, *list)) return false;
        }
        for (size_t k = 0; k < 4; ++k) {
            for (size_t i = 0; i < offsets[k].size() && i < lengths[k].size(); ++i) {
                if (lengths[k][i] > bytes_.bound()) return false;
                reach = std::max(reach, offsets[k][i] + lengths[k][i]);
            }
        }
        end_ = std::max(end_, reach);
        pending_.insert(pending_.end(), ifds.begin(), ifds.end());
        nextIfd = u32(table, tableBytes - 4);
        return true;
    }

    // Walks the chain from IFD0, then every IFD the walked ones point at;
    // false when one of them failed its checks.
    bool walkAll(uint64_t firstIfd) {
        pending_.push_back(firstIfd);
        while (!pending_.empty()) {
            uint64_t at = pending_.back();
            pending_.pop_back();
            // An IFD named twice (a chain that loops) is walked once.
            for (; at != 0 && std::find(walked_.begin(), walked_.end(), at) == walked_.end();) {
                uint64_t next = 0;
                if (!walkIfd(at, next)) return false;
                at = next;
            }
        }
        return true;
    }

    uint64_t end() const { return end_; }
    const std::string& make() const { return make_; }
    bool isDng() const { return isDng_; }

private:
    static uint64_t TypeSize(uint16_t fieldType) {
        switch (fieldType) {
            case 1:
            case 2:
            case 6:
            case 7:
                return 1;
            case 3:
            case 8:
                return 2;
            case 4:
            case 9:
            case 11:
            case 13:
                return 4;
            case 5:
            case 10:
            case 12:
                return 8;
            default:
                return 0;
        }
    }
    std::string readText(uint64_t at, uint64_t length) {
        std::span<const uint8_t> text =
            bytes_.view(at, static_cast<size_t>(std::min<uint64_t>(length, 64)));
        return std::string(text.begin(), text.end());
    }
    bool readWords(uint64_t at, uint64_t count, uint64_t unit, std::vector<uint64_t>& out) {
        if (count > (uint64_t{1} << 20)) return false;
        Fields words = bytes_.fields(at, static_cast<size_t>(count * unit));
        if (words.size() < count * unit) return false;
        for (size_t i = 0; i < count; ++i)
            out.push_back(unit == 2 ? u16(words, 2 * i) : u32(words, 4 * i));
        return true;
    }

    FileBytes& bytes_;
    bool bigEndian_;
    uint64_t end_ = 8;
    std::vector<uint64_t> walked_;
    std::vector<uint64_t> pending_;
    std::string make_;
    bool isDng_ = false;
};

std::string RawType(const LeReader& header, const TiffWalk& walk) {
    if (header.equals(8, "CR\x02")) return "cr2";
    if (walk.isDng()) return "dng";
    if (walk.make().starts_with("NIKON")) return "nef";
    if (walk.make().starts_with("SONY")) return "arw";
    return "tif";
}

}  // namespace

CheckResult CheckTiff(FileBytes& bytes) {
    Fields header = bytes.fields(0, 16);
    if (header.size() < 8) return std::nullopt;
    bool bigEndian = header.equals(0, "MM");
    TiffWalk walk(bytes, bigEndian);
    if (walk.u16(header, 2) != 42) return std::nullopt;
    uint64_t firstIfd = walk.u32(header, 4);
    uint64_t next = 0;
    if (!walk.walkIfd(firstIfd, next)) return std::nullopt;
    TiffWalk whole(bytes, bigEndian);
    bool sound = whole.walkAll(firstIfd);
    std::string type = RawType(header, whole);
    return sound ? EndAt(type, whole.end()) : CutAt(type, whole.end());
}

}  // namespace rekovo
