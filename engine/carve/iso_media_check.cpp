// ISO base media (MP4, MOV, HEIC, 3GP): top-level boxes by their sizes, from
// the `ftyp` box, whose brand gives the type, to the last box that holds.

#include "engine/carve/format_check.h"

namespace rekovo {
namespace {

bool IsBoxType(const LeReader& r, size_t at) {
    for (size_t i = 0; i < 4; ++i) {
        uint8_t c = r.u8(at + i);
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter && c != ' ' && c != 0xA9) return false;  // 0xA9: the QuickTime '©' boxes
    }
    return true;
}

std::string TypeOfBrand(const LeReader& ftyp) {
    auto brand = [&](std::string_view name) { return ftyp.equals(8, name); };
    if (brand("qt  ")) return "mov";
    if (brand("heic") || brand("heix") || brand("heim") || brand("heis") || brand("mif1") ||
        brand("msf1")) {
        return "heic";
    }
    if (brand("avif")) return "avif";
    if (brand("crx ")) return "cr3";
    if (brand("M4A ")) return "m4a";
    if (brand("3gp4") || brand("3gp5") || brand("3gp6") || brand("3gp7") || brand("3ge6") ||
        brand("3gg6"))
        return "3gp";
    if (brand("3g2a") || brand("3g2b") || brand("3g2c")) return "3g2";
    return "mp4";
}

}  // namespace

CheckResult CheckIsoMedia(FileBytes& bytes) {
    Fields ftyp = bytes.fields(0, 16);
    uint32_t ftypSize = Be32(ftyp, 0);
    if (ftyp.size() < 16 || ftypSize < 16 || ftypSize > 4096 || ftypSize % 4 != 0 ||
        !IsBoxType(ftyp, 8)) {
        return std::nullopt;
    }
    std::string type = TypeOfBrand(ftyp);
    uint64_t at = ftypSize;
    bool sawMedia = false;  // mdat
    bool sawIndex = false;  // moov, or meta for still images
    for (;;) {
        Fields box = bytes.fields(at, 16);
        if (box.size() < 8) {
            // The data ran out at a box boundary: the end when the boxes that
            // make a playable file were all there.
            return sawMedia && sawIndex ? EndAt(type, at) : CutAt(type, at);
        }
        uint64_t size = Be32(box, 0);
        size_t headerBytes = 8;
        if (size == 1) {
            size = Be64(box, 8);
            headerBytes = 16;
        }
        if (!IsBoxType(box, 4) || box.equals(4, "ftyp") || (size != 0 && size < headerBytes) ||
            box.failed()) {
            // Not a box: the file ends before it, or was cut short of the
            // boxes it needs.
            return sawMedia && sawIndex ? EndAt(type, at) : CutAt(type, at);
        }
        if (box.equals(4, "mdat")) sawMedia = true;
        if (box.equals(4, "moov") || box.equals(4, "meta") || box.equals(4, "moof"))
            sawIndex = true;
        if (size == 0)
            return CutAt(type,
                         GuessedEnd(bytes, bytes.bound()));  // runs to an end it does not give
        if (size > bytes.bound() - at) return CutAt(type, bytes.bound());
        at += size;
    }
}

}  // namespace rekovo
