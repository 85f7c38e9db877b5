/*
 * Finds entries of removed files in the unused tail of an index node. An index-root value goes
 * straight to the node reader, while an INDX block must first pass a signature and update-sequence
 * check that also restores its stride ends. Both then share one scan, which leaves judging each
 * candidate to ReadIndexEntry.
 */
#include "engine/ntfs/index_block.h"

#include <algorithm>

#include "engine/ntfs/file_record.h"

namespace rekovo {
namespace {

// INDX block fields.
constexpr size_t kUsaOffset = 0x04;
constexpr size_t kUsaCount = 0x06;
constexpr size_t kNodeHeader = 0x18;
// Node header fields, from the node header.
constexpr size_t kNodeEntriesOffset = 0x00;
constexpr size_t kNodeInUse = 0x04;
constexpr size_t kNodeAllocated = 0x08;
constexpr size_t kNodeHeaderBytes = 0x10;
// In an index-root value the node header follows the root's own fields.
constexpr size_t kRootNodeHeader = 0x10;

// The slack of the node whose header is at `header`; its offsets count from there.
void ReadNodeSlack(const LeReader& bytes, size_t header, uint32_t records,
                   const SlackEntryAdd& add) {
    const uint32_t first = bytes.u32(header + kNodeEntriesOffset);
    const uint32_t inUse = bytes.u32(header + kNodeInUse);
    const uint32_t allocated = bytes.u32(header + kNodeAllocated);
    // This order keeps the slack start past the node header and the range from running backwards;
    // equal in-use and allocated sizes give an empty scan.
    if (bytes.failed() || first < kNodeHeaderBytes || inUse < first || allocated < inUse) return;
    const size_t end = std::min<size_t>(bytes.size(), header + uint64_t{allocated});
    ReadSlackEntries(bytes, header + inUse, end, records, add);
}

bool RepairIndexBlock(std::span<uint8_t> block) {
    LeReader r(block);
    const size_t usa = r.u16(kUsaOffset);
    const size_t count = r.u16(kUsaCount);
    // A 4096-byte block needs a count of 9: the sequence number itself plus one saved pair for
    // each of its 8 strides.
    if (!r.equals(0, "INDX") || block.size() % kUpdateSequenceStride != 0 ||
        count != block.size() / kUpdateSequenceStride + 1 || usa < kNodeHeader ||
        !r.fits(usa, 2 * count))
        return false;
    return ApplyUpdateSequence(block, usa, count - 1);
}

}  // namespace

void ReadSlackEntries(const LeReader& bytes, size_t from, size_t to, uint32_t records,
                      const SlackEntryAdd& add) {
    // Rounds up to a multiple of 8: 92 becomes 96, and 96 stays.
    size_t offset = (from + 7) / 8 * 8;
    const LeReader slack = bytes.bytes(0, std::min(to, bytes.size()));
    IndexEntry entry;
    while (offset < slack.size()) {
        if (!ReadIndexEntry(slack, offset, records, entry)) {
            offset += 8;
            continue;
        }
        // An accepted length covers at least the 16 header bytes, so the scan moves on.
        offset += entry.length;
        add(entry);
    }
}

void ReadIndexRootSlack(const LeReader& rootValue, uint32_t records, const SlackEntryAdd& add) {
    ReadNodeSlack(rootValue, kRootNodeHeader, records, add);
}

bool ReadIndexBlockSlack(std::span<uint8_t> block, uint32_t records, const SlackEntryAdd& add) {
    if (!RepairIndexBlock(block)) return false;
    ReadNodeSlack(LeReader(block), kNodeHeader, records, add);
    return true;
}

}  // namespace rekovo
