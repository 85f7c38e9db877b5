// BMP: the file header's size, checked against the DIB header and, for
// uncompressed pixels, against the bytes the rows need.

#include <cstdlib>

#include "engine/carve/format_check.h"

namespace rekovo {

CheckResult CheckBmp(FileBytes& bytes) {
    Fields header = bytes.fields(0, 54);
    if (header.size() < 26) return std::nullopt;
    uint64_t fileSize = header.u32(2);
    uint32_t pixelsAt = header.u32(10);
    uint32_t dibSize = header.u32(14);
    uint64_t width = 0;
    uint64_t height = 0;
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    if (dibSize == 12) {
        width = header.u16(18);
        height = header.u16(20);
        planes = header.u16(22);
        bitsPerPixel = header.u16(24);
    } else if (dibSize == 40 || dibSize == 52 || dibSize == 56 || dibSize == 64 || dibSize == 108 ||
               dibSize == 124) {
        width = static_cast<uint64_t>(std::llabs(static_cast<int32_t>(header.u32(18))));
        height = static_cast<uint64_t>(std::llabs(static_cast<int32_t>(header.u32(22))));
        planes = header.u16(26);
        bitsPerPixel = header.u16(28);
        compression = header.u32(30);
    } else {
        return std::nullopt;
    }
    bool knownDepth = bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 ||
                      bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 ||
                      bitsPerPixel == 32 || bitsPerPixel == 64;
    if (header.failed() || planes != 1 || !knownDepth || compression > 6 || width == 0 ||
        height == 0 || pixelsAt < 14 + dibSize || (fileSize != 0 && fileSize <= pixelsAt)) {
        return std::nullopt;
    }
    const std::string type = "bmp";
    bool rows = compression == 0 || compression == 3 || compression == 6;
    if (!rows) return fileSize == 0 ? CheckResult{} : EndAt(type, fileSize);
    uint64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    if (height > (UINT64_MAX - pixelsAt) / rowBytes) return std::nullopt;
    uint64_t pixelsEnd = pixelsAt + rowBytes * height;
    // The header's size may hold a colour profile after the rows; a size
    // short of the rows is wrong, and the rows give the end.
    if (fileSize >= pixelsEnd) return EndAt(type, fileSize);
    return CutAt(type, pixelsEnd);
}

}  // namespace rekovo
