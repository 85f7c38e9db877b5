#include "support/ntfs_builders.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "engine/item_tree.h"
#include "support/test_paths.h"

namespace rekovo::test {
namespace {

// Grows the buffer with zeros when the field ends past it, so callers can append by writing at
// size(). The width is at most 8, the bytes in `value`.
void PutLe(Bytes& b, size_t offset, uint64_t value, size_t width) {
    if (b.size() < offset + width) b.resize(offset + width, 0);
    for (size_t i = 0; i < width; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

size_t Round8(size_t n) {
    return (n + 7) / 8 * 8;
}

void PutName(Bytes& b, size_t offset, const std::u16string& name) {
    for (size_t i = 0; i < name.size(); ++i) PutLe(b, offset + 2 * i, name[i], 2);
}

// The parent reference carries sequence number 1 in its top 16 bits, matching the builder's
// default. Times and sizes stay zero. The name length is one byte counting UTF-16 units, so a name
// can have at most 255.
Bytes FileNameValue(uint32_t parent, const std::u16string& name, uint8_t space) {
    Bytes v(0x42 + 2 * name.size(), 0);
    PutLe(v, 0, parent | (uint64_t{1} << 48), 8);
    v[0x40] = static_cast<uint8_t>(name.size());
    v[0x41] = space;
    PutName(v, 0x42, name);
    return v;
}

// Finds the fewest bytes whose two's complement range holds the value, so that sign extension
// restores it: 127 and -128 take one byte, 128 takes two. Stopping at 8 keeps the shifts within 64
// bits.
size_t MinimalSigned(int64_t value) {
    size_t bytes = 1;
    while (bytes < 8) {
        int64_t low = -(int64_t{1} << (8 * bytes - 1));
        int64_t high = (int64_t{1} << (8 * bytes - 1)) - 1;
        if (value >= low && value <= high) break;
        ++bytes;
    }
    return bytes;
}

// Zero still takes one byte, 255 takes one and 256 takes two.
size_t MinimalUnsigned(uint64_t value) {
    size_t bytes = 1;
    while (bytes < 8 && (value >> (8 * bytes)) != 0) ++bytes;
    return bytes;
}

// Gives how many of a copy token's 16 bits hold the length; the rest hold the distance. The split
// moves as the position `q` in the chunk grows: 12 bits up to 16, 11 from 17, and 4 at 4096. `q`
// must be at least 1, since q - 1 would wrap.
unsigned LengthBits(size_t q) {
    unsigned bits = 12;
    for (size_t v = q - 1; v > 15; v >>= 1) --bits;
    return bits;
}

Bytes CompressChunk(const uint8_t* data, size_t length) {
    Bytes out;
    size_t pos = 0;
    while (pos < length) {
        size_t flagAt = out.size();
        out.push_back(0);
        for (int bit = 0; bit < 8 && pos < length; ++bit) {
            size_t bestLength = 0, bestDistance = 0;
            if (pos > 0) {
                unsigned bits = LengthBits(pos);
                size_t maxDistance = std::min<size_t>(pos, size_t{1} << (16 - bits));
                size_t maxLength = std::min<size_t>((size_t{1} << bits) + 2, length - pos);
                for (size_t d = 1; d <= maxDistance; ++d) {
                    size_t l = 0;
                    while (l < maxLength && data[pos + l] == data[pos - d + l]) ++l;
                    if (l > bestLength) bestLength = l, bestDistance = d;
                }
                if (bestLength >= 3) {
                    uint16_t token =
                        static_cast<uint16_t>(((bestDistance - 1) << bits) | (bestLength - 3));
                    out.push_back(static_cast<uint8_t>(token));
                    out.push_back(static_cast<uint8_t>(token >> 8));
                    out[flagAt] |= static_cast<uint8_t>(1u << bit);
                    pos += bestLength;
                    continue;
                }
            }
            out.push_back(data[pos++]);
        }
    }
    return out;
}

}  // namespace

uint64_t NtfsTime(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    sys_days date =
        year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    int64_t days1970 = date.time_since_epoch().count();
    return static_cast<uint64_t>(days1970 + 134774) * 864000000000ull;
}

// Packs years since 1980 above four month bits and five day bits: 2004-05-17 gives 0x30B1.
uint16_t FatDate(int year, unsigned month, unsigned day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

Bytes AttributeListBytes(const std::vector<ListEntry>& entries) {
    Bytes list;
    for (const ListEntry& e : entries) {
        size_t at = list.size();
        // Entries are padded to 8 bytes, and the next one starts where the padding ends. An
        // unnamed entry has 26 bytes and takes 32.
        size_t length = Round8(0x1A + 2 * e.name.size());
        PutLe(list, at, e.type, 4);
        PutLe(list, at + 4, length, 2);
        PutLe(list, at + 6, e.name.size(), 1);
        PutLe(list, at + 7, 0x1A, 1);
        PutLe(list, at + 8, e.startVcn, 8);
        PutLe(list, at + 16, e.recordNumber | (uint64_t{1} << 48), 8);
        PutLe(list, at + 24, e.attributeId, 2);
        PutName(list, at + 0x1A, e.name);
        list.resize(at + length, 0);
    }
    return list;
}

// Offsets are stored as signed differences from the last run that had clusters; a run with lcn 0
// has no offset bytes and leaves that base alone. The runs (8, 100), (4, 0), (2, 90) give 11 08
// 64, 01 04, 11 02 F6 and the closing 00.
Bytes RunListBytes(const std::vector<std::pair<uint32_t, uint64_t>>& runs) {
    Bytes b;
    int64_t previous = 0;
    for (auto [length, lcn] : runs) {
        size_t lengthBytes = MinimalUnsigned(length);
        size_t offsetBytes = 0;
        int64_t delta = 0;
        if (lcn != 0) {
            delta = static_cast<int64_t>(lcn) - previous;
            offsetBytes = MinimalSigned(delta);
            previous = static_cast<int64_t>(lcn);
        }
        size_t at = b.size();
        b.push_back(static_cast<uint8_t>(lengthBytes | (offsetBytes << 4)));
        PutLe(b, at + 1, length, lengthBytes);
        if (offsetBytes) PutLe(b, at + 1 + lengthBytes, static_cast<uint64_t>(delta), offsetBytes);
    }
    b.push_back(0);
    return b;
}

RecordBuilder::RecordBuilder(uint32_t recordBytes, uint32_t bytesPerSector, uint16_t usaOffset)
    : recordBytes_(recordBytes), bytesPerSector_(bytesPerSector), usaOffset_(usaOffset) {}

RecordBuilder& RecordBuilder::flags(uint16_t value) {
    flags_ = value;
    return *this;
}
RecordBuilder& RecordBuilder::recordNumber(uint32_t value) {
    recordNumber_ = value;
    return *this;
}
RecordBuilder& RecordBuilder::baseReference(uint64_t value) {
    baseReference_ = value;
    return *this;
}

RecordBuilder& RecordBuilder::resident(uint32_t type, const Bytes& value,
                                       const std::u16string& name) {
    size_t valueOffset = Round8(0x18 + 2 * name.size());
    Bytes a(Round8(valueOffset + value.size()), 0);
    PutLe(a, 0, type, 4);
    PutLe(a, 4, a.size(), 4);
    a[9] = static_cast<uint8_t>(name.size());
    PutLe(a, 10, name.empty() ? 0 : 0x18, 2);
    PutLe(a, 14, nextId_++, 2);
    PutLe(a, 0x10, value.size(), 4);
    PutLe(a, 0x14, valueOffset, 2);
    PutName(a, 0x18, name);
    std::copy(value.begin(), value.end(), a.begin() + static_cast<long>(valueOffset));
    attributes_.push_back(a);
    return *this;
}

// The runs start at the first 8-byte boundary after the name, or at 0x40 without one. All three
// size fields receive `dataSize` unchanged, so the allocated size is not rounded up to clusters.
RecordBuilder& RecordBuilder::nonResident(uint32_t type, const Bytes& runs, uint64_t dataSize,
                                          uint64_t startVcn, uint64_t lastVcn, uint16_t flags,
                                          uint16_t exponent, const std::u16string& name) {
    size_t nameOffset = 0x40;
    size_t runOffset = Round8(nameOffset + 2 * name.size());
    Bytes a(Round8(runOffset + runs.size()), 0);
    PutLe(a, 0, type, 4);
    PutLe(a, 4, a.size(), 4);
    a[8] = 1;
    a[9] = static_cast<uint8_t>(name.size());
    PutLe(a, 10, name.empty() ? 0 : nameOffset, 2);
    PutLe(a, 12, flags, 2);
    PutLe(a, 14, nextId_++, 2);
    PutLe(a, 0x10, startVcn, 8);
    PutLe(a, 0x18, lastVcn, 8);
    PutLe(a, 0x20, runOffset, 2);
    PutLe(a, 0x22, exponent, 2);
    PutLe(a, 0x28, dataSize, 8);
    PutLe(a, 0x30, dataSize, 8);
    PutLe(a, 0x38, dataSize, 8);
    PutName(a, nameOffset, name);
    std::copy(runs.begin(), runs.end(), a.begin() + static_cast<long>(runOffset));
    attributes_.push_back(a);
    return *this;
}

RecordBuilder& RecordBuilder::standardInfo(uint64_t created, uint64_t modified) {
    Bytes v(0x30, 0);
    PutLe(v, 0, created, 8);
    PutLe(v, 8, modified, 8);
    return resident(0x10, v, u"");
}

RecordBuilder& RecordBuilder::fileName(uint32_t parent, const std::u16string& name, uint8_t space) {
    return resident(0x30, FileNameValue(parent, name, space), u"");
}

RecordBuilder& RecordBuilder::residentData(const Bytes& value, const std::u16string& name) {
    return resident(0x80, value, name);
}

RecordBuilder& RecordBuilder::nonResidentData(const Bytes& runs, uint64_t dataSize,
                                              uint64_t startVcn, uint64_t lastVcn, uint16_t flags,
                                              uint16_t exponent, const std::u16string& name) {
    return nonResident(0x80, runs, dataSize, startVcn, lastVcn, flags, exponent, name);
}

// The entry for record 77 holds a file-name key whose parent is `self`, tying the index to its
// folder. Sizes in the index header count from 0x10, hence the subtraction. Here the key has 84
// bytes, the entry 104 and the value 152, so used and allocated sizes are both 136, leaving no
// slack.
RecordBuilder& RecordBuilder::indexRoot(uint32_t self) {
    Bytes key = FileNameValue(self, u"child.txt", 1);
    size_t entryLength = Round8(0x10 + key.size());
    Bytes v(0x20 + entryLength + 0x10, 0);
    PutLe(v, 0, 0x30, 4);
    PutLe(v, 4, 1, 4);
    PutLe(v, 8, 4096, 4);
    PutLe(v, 0x10, 0x10, 4);
    PutLe(v, 0x14, v.size() - 0x10, 4);
    PutLe(v, 0x18, v.size() - 0x10, 4);
    PutLe(v, 0x20, 77, 8);
    PutLe(v, 0x28, entryLength, 2);
    PutLe(v, 0x2A, key.size(), 2);
    std::copy(key.begin(), key.end(), v.begin() + 0x30);
    PutLe(v, 0x20 + entryLength + 8, 0x10, 2);
    PutLe(v, 0x20 + entryLength + 12, 2, 2);
    return resident(0x90, v, u"$I30");
}

// The used size stops after the end entry (0x20), while the allocated size also covers the slack.
// With 100 slack bytes the two are 32 and 132, so a reader that respects the used size never
// reaches the old entries.
RecordBuilder& RecordBuilder::indexRootWithSlack(const Bytes& slack) {
    Bytes v(0x30 + slack.size(), 0);
    PutLe(v, 0, 0x30, 4);
    PutLe(v, 4, 1, 4);
    PutLe(v, 8, 4096, 4);
    PutLe(v, 0x10, 0x10, 4);
    PutLe(v, 0x14, 0x20, 4);
    PutLe(v, 0x18, v.size() - 0x10, 4);
    PutLe(v, 0x28, 0x10, 2);
    PutLe(v, 0x2C, 2, 2);
    std::copy(slack.begin(), slack.end(), v.begin() + 0x30);
    return resident(0x90, v, u"$I30");
}

RecordBuilder& RecordBuilder::indexAllocation(const Bytes& runs, uint64_t dataSize) {
    // The last VCN is counted in 512-byte units: 4096 bytes end at VCN 7. `dataSize` must not be
    // 0, or the subtraction wraps.
    return nonResident(0xA0, runs, dataSize, 0, (dataSize + 511) / 512 - 1, 0, 0, u"$I30");
}

RecordBuilder& RecordBuilder::sequence(uint16_t value) {
    sequence_ = value;
    return *this;
}

Bytes IndexEntryBytes(const IndexEntryFields& e) {
    Bytes key = FileNameValue(e.parent, e.name, e.space);
    // FileNameValue leaves the sizes zero, so the real size is put into the key before it is
    // copied into the entry.
    PutLe(key, 0x30, e.size, 8);
    Bytes entry(Round8(0x10 + key.size()), 0);
    PutLe(entry, 0, e.record, 4);
    PutLe(entry, 6, e.sequence, 2);
    PutLe(entry, 8, entry.size(), 2);
    PutLe(entry, 0x0A, key.size(), 2);
    std::copy(key.begin(), key.end(), entry.begin() + 0x10);
    return entry;
}

Bytes IndexBlockBytes(uint32_t blockBytes, const Bytes& slack) {
    Bytes b(blockBytes, 0);
    const uint32_t count = blockBytes / 512 + 1;
    std::copy_n("INDX", 4, b.begin());
    PutLe(b, 4, 0x28, 2);
    PutLe(b, 6, count, 2);
    // Offsets in the index header count from 0x18, where that header begins. A 4096-byte block has
    // 9 update sequence words, so `first` is 0x28: the end entry lies at 0x40 and the slack at
    // 0x50. Slack beyond the block's end is cut off.
    const size_t first = Round8(0x28 + 2 * count) - 0x18;
    PutLe(b, 0x18, first, 4);
    PutLe(b, 0x1C, first + 0x10, 4);
    PutLe(b, 0x20, std::min<size_t>(blockBytes - 0x18, first + 0x10 + slack.size()), 4);
    PutLe(b, 0x18 + first + 8, 0x10, 2);
    PutLe(b, 0x18 + first + 12, 2, 2);
    std::copy_n(slack.begin(), std::min(slack.size(), blockBytes - (0x18 + first + 0x10)),
                b.begin() + static_cast<long>(0x18 + first + 0x10));
    // Update sequence: number 1 at every 512-byte end, the bytes it hides kept.
    PutLe(b, 0x28, 1, 2);
    // This must follow every other write, because it saves the last two bytes of each 512 and
    // overwrites them. In a 4096-byte block the pairs lie at 510, 1022 and so on up to 4094.
    for (uint32_t i = 1; i < count; ++i) {
        const size_t end = i * 512 - 2;
        b[0x28 + 2 * i] = b[end];
        b[0x28 + 2 * i + 1] = b[end + 1];
        PutLe(b, end, 1, 2);
    }
    return b;
}

// The end entry is 0x18 bytes, not 0x10, because its flags (3) mark it as last and as having a
// child block. The child's VCN fills the final eight bytes and stays 0, the first block.
RecordBuilder& RecordBuilder::largeIndexRoot() {
    Bytes v(0x20 + 0x18, 0);
    PutLe(v, 0, 0x30, 4);
    PutLe(v, 4, 1, 4);
    PutLe(v, 8, 4096, 4);
    PutLe(v, 0x10, 0x10, 4);
    PutLe(v, 0x14, 0x28, 4);
    PutLe(v, 0x18, 0x28, 4);
    PutLe(v, 0x1C, 1, 4);
    PutLe(v, 0x28, 0x18, 2);
    PutLe(v, 0x2C, 3, 2);
    return resident(0x90, v, u"$I30");
}

RecordBuilder& RecordBuilder::residentAttributeList(const Bytes& list) {
    return resident(0x20, list, u"");
}

// Start and last VCN are both 0, so the runs should describe a single cluster.
RecordBuilder& RecordBuilder::nonResidentAttributeList(const Bytes& runs, uint64_t dataSize) {
    return nonResident(0x20, runs, dataSize, 0, 0, 0, 0, u"");
}

// Only the non-resident byte is changed afterwards. The rest keeps the resident layout, so a flag
// of 1 gives an attribute whose header contradicts itself.
RecordBuilder& RecordBuilder::raw(uint32_t type, const Bytes& value, uint8_t nonResidentFlag) {
    resident(type, value, u"");
    attributes_.back()[8] = nonResidentFlag;
    return *this;
}

Bytes RecordBuilder::build() const {
    Bytes r(recordBytes_, 0);
    uint32_t sectors = recordBytes_ / bytesPerSector_;
    uint32_t count = sectors + 1;
    size_t x = Round8(2 * count);
    // Keeps the first attribute on an 8-byte boundary when the array starts at 0x2A. A 1024-byte
    // record has three words, so 8 becomes 6 and the attributes start at 0x30; with an array at
    // 0x30 they start at 0x38.
    if (usaOffset_ == 0x2A && (2 * count) % 8 != 0) x -= 2;
    size_t offset = usaOffset_ + x;
    std::copy_n("FILE", 4, r.begin());
    PutLe(r, 4, usaOffset_, 2);
    PutLe(r, 6, count, 2);
    PutLe(r, 0x10, sequence_, 2);
    PutLe(r, 0x14, offset, 2);
    PutLe(r, 0x16, flags_, 2);
    PutLe(r, 0x1C, recordBytes_, 4);
    PutLe(r, 0x20, baseReference_, 8);
    PutLe(r, 0x28, nextId_, 2);
    // With the array at 0x2A this field would overlap the saved sector ends, so it is written only
    // in the other layout.
    if (usaOffset_ == 0x30) PutLe(r, 0x2C, recordNumber_, 4);
    // Attributes keep the order of the calls and are not sorted by type. They must fit in the
    // record, since the copy does not grow it.
    for (const Bytes& a : attributes_) {
        std::copy(a.begin(), a.end(), r.begin() + static_cast<long>(offset));
        offset += a.size();
    }
    PutLe(r, offset, 0xFFFFFFFF, 4);
    PutLe(r, 0x18, Round8(offset + 4), 4);
    const uint16_t usn = 0x0A0B;
    PutLe(r, usaOffset_, usn, 2);
    // Runs last, so the saved words hold the final contents of each sector end, including the
    // header and end marker.
    for (uint32_t i = 1; i <= sectors; ++i) {
        size_t end = i * bytesPerSector_ - 2;
        r[usaOffset_ + 2 * i] = r[end];
        r[usaOffset_ + 2 * i + 1] = r[end + 1];
        PutLe(r, end, usn, 2);
    }
    r.resize(recordBytes_);
    return r;
}

NtfsTestVolume::NtfsTestVolume(uint64_t sectors, uint8_t sectorsPerCluster, uint64_t mftLcn,
                               uint32_t mftRecords, uint16_t recordBytes) {
    ctx.frontend = &ui;
    ctx.keepRunning = 1;
    VolumeInfo& v = ctx.volume;
    v.kind = VolumeKind::Ntfs;
    v.bytesPerSector = 512;
    v.sectorsPerCluster = sectorsPerCluster;
    v.bytesPerCluster = 512u * sectorsPerCluster;
    v.totalSectors = sectors;
    v.mftLcn = mftLcn;
    v.mftMirrLcn =
        mftLcn + (uint64_t{mftRecords} * recordBytes + v.bytesPerCluster - 1) / v.bytesPerCluster;
    v.mftRecordBytes = recordBytes;
    v.sectorsPerMftRecord = static_cast<uint8_t>(recordBytes / 512);
    auto memory = std::make_unique<MemoryDevice>(Bytes(sectors * 512, 0));
    disk = memory.get();
    auto fault = std::make_unique<FaultInjectingDevice>(std::move(memory), 512);
    faults = fault.get();
    ctx.deviceHandle = std::move(fault);
    uint32_t clusters = static_cast<uint32_t>(v.mftMirrLcn - mftLcn);
    ctx.mftRunList = {DataRun{clusters, mftLcn, 0}};
    ctx.mftRecordCount = mftRecords;
    CreateFixedNodes(ctx, 5);
}

// With the $MFT at cluster 4, 8 sectors per cluster and 1024-byte records, record 3 is at sector
// 32 + 6 = 38.
uint64_t NtfsTestVolume::recordLba(uint32_t number) const {
    return ctx.volume.mftLcn * ctx.volume.sectorsPerCluster +
           uint64_t{number} * ctx.volume.sectorsPerMftRecord;
}

void NtfsTestVolume::putSectors(uint64_t lba, const Bytes& bytes) {
    if (lba * 512 + bytes.size() > disk->bytes().size())
        throw std::out_of_range("past the test volume");
    std::copy(bytes.begin(), bytes.end(), disk->bytes().begin() + static_cast<long>(lba * 512));
}

void NtfsTestVolume::putRecord(uint32_t number, const Bytes& record) {
    putSectors(recordLba(number), record);
}

void NtfsTestVolume::putCluster(uint64_t lcn, const Bytes& bytes) {
    putSectors(lcn * ctx.volume.sectorsPerCluster, bytes);
}

std::string Ascii(std::u16string_view name) {
    std::string out;
    for (char16_t c : name) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

std::map<std::string, const ItemNode*> ItemsByPath(const ItemNode* root) {
    std::map<std::string, const ItemNode*> items;
    std::vector<std::pair<const ItemNode*, std::string>> stack;
    // The root is marked as seen from the start, so a link back to it adds no entry.
    std::unordered_set<const ItemNode*> seen{root};
    for (const ItemNode* c = root->firstChild; c; c = c->nextSibling) stack.emplace_back(c, "");
    while (!stack.empty()) {
        auto [node, prefix] = stack.back();
        stack.pop_back();
        if (!seen.insert(node).second) continue;  // a ring: listed once
        std::string path = prefix + Ascii(node->name);
        items[path] = node;
        for (const ItemNode* c = node->firstChild; c; c = c->nextSibling)
            stack.emplace_back(c, path + "/");
    }
    return items;
}

std::string BufferMd5(const Bytes& bytes) {
    std::string path = MakeTempDir() + "/content";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::string md5 = FileMd5(path);
    std::remove(path.c_str());
    return md5;
}

Bytes Lznt1Compress(const Bytes& data) {
    constexpr size_t kChunk = 4096;
    Bytes out;
    for (size_t at = 0; at < data.size(); at += kChunk) {
        size_t length = std::min(kChunk, data.size() - at);
        Bytes chunk = CompressChunk(data.data() + at, length);
        bool stored = chunk.size() >= length;
        if (stored)
            chunk.assign(data.begin() + static_cast<long>(at),
                         data.begin() + static_cast<long>(at + length));
        uint16_t header = static_cast<uint16_t>((stored ? 0x3000 : 0xB000) | (chunk.size() - 1));
        out.push_back(static_cast<uint8_t>(header));
        out.push_back(static_cast<uint8_t>(header >> 8));
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

}  // namespace rekovo::test
