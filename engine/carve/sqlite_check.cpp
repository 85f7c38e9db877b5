// SQLite: the database header's page size times its page count, with each
// page's first byte checked as one a page of its kinds starts with.

#include "engine/carve/format_check.h"

namespace rekovo {
namespace {

// B-tree pages start with their type (2, 5, 10, 13); overflow, freelist and
// pointer-map pages with a page number or an entry type, whose first byte is
// small on any database short of 2^24 pages.
bool PageStartsWell(uint8_t first) {
    return first <= 5 || first == 10 || first == 13;
}
bool IsBtreePage(uint8_t first) {
    return first == 2 || first == 5 || first == 10 || first == 13;
}

}  // namespace

CheckResult CheckSqlite(FileBytes& bytes) {
    Fields header = bytes.fields(0, 101);
    if (header.size() < 101) return std::nullopt;
    uint32_t pageSize = Be16(header, 16) == 1 ? 65536 : Be16(header, 16);
    bool powerOfTwo = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    uint8_t firstPageType = header.u8(100);
    if (!powerOfTwo || header.u8(18) < 1 || header.u8(18) > 2 || header.u8(19) < 1 ||
        header.u8(19) > 2 || header.u8(21) != 64 || header.u8(22) != 32 || header.u8(23) != 32 ||
        (firstPageType != 0x0D && firstPageType != 0x05)) {
        return std::nullopt;
    }
    const std::string type = "sqlite";
    uint32_t pageCount = Be32(header, 28);
    // The page count holds only when written by the version that last
    // changed the file; otherwise the pages are followed while they are
    // b-tree pages, a guess that stops short rather than run into free space.
    bool countHolds = pageCount != 0 && Be32(header, 24) == Be32(header, 92);
    uint64_t end = countHolds ? uint64_t{pageSize} * pageCount : bytes.bound();
    for (uint64_t at = pageSize; at < end; at += pageSize) {
        std::span<const uint8_t> page = bytes.view(at, 1);
        if (page.empty() || !(countHolds ? PageStartsWell(page[0]) : IsBtreePage(page[0])))
            return CutAt(type, at);
    }
    return countHolds ? EndAt(type, end) : CutAt(type, end);
}

}  // namespace rekovo
