/*
 * Builds small NTFS volumes, runs ScanMft over their file records and compares the resulting item
 * tree with what the records describe. Each test puts its records first and scans afterwards. The
 * scan is followed by the two passes that gather stray items under "Lost", and the finished tree
 * is then flattened into a map from path to node. Most checks use that map, while others use the
 * log of device reads and hints, the progress calls or the error messages. The later tests repeat
 * this on a table of 4000 records, large enough to be parsed in several pieces.
 */
#include "engine/ntfs/mft_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <random>

#include "engine/item_tree.h"
#include "engine/unreachable_folders.h"
#include "engine/utf8.h"
#include "support/case_name.h"
#include "support/ntfs_builders.h"

namespace rekovo {
namespace {

using test::Bytes;
using test::RecordBuilder;

// NTFS keeps the root directory in record 5, so a name with this parent appears in the path map
// without a folder before it.
constexpr uint32_t kRoot = 5;

// Returns the builder, not the bytes, so that each test can add the data attribute it needs before
// build(). Flag 1 means in use; passing 0 makes a deleted file.
RecordBuilder File(uint32_t number, uint32_t parent, const std::u16string& name,
                   uint16_t flags = 1) {
    RecordBuilder b;
    // FileFieldsFromTheRecord expects these two days back as the creation and last dates of the
    // item.
    b.recordNumber(number).flags(flags).standardInfo(test::NtfsTime(2004, 3, 15),
                                                     test::NtfsTime(2021, 12, 31));
    b.fileName(parent, name);
    return b;
}

// Flags 3 are in use (1) plus directory (2). Tests that need an index add indexRoot or
// largeIndexRoot themselves.
RecordBuilder Folder(uint32_t number, uint32_t parent, const std::u16string& name) {
    RecordBuilder b;
    b.recordNumber(number).flags(3).standardInfo(0, 0).fileName(parent, name);
    return b;
}

// A volume of 8192 one-sector clusters with the $MFT at cluster 16 and room for 256 records.
// Clusters around 3000, where some tests place data, lie well behind the table.
struct Scanned {
    test::NtfsTestVolume v{8192, 1, 16, 256};
    // Filled by scan() only. The pointers lead into the tree of `v`, so they hold no longer than
    // this object does.
    std::map<std::string, const ItemNode*> items;
    void put(uint32_t number, const Bytes& record) { v.putRecord(number, record); }
    // The order matters: both moves change paths, so the map is built last. A ring of folders
    // hangs from nothing the root reaches, and would be missing from the map without the second
    // move.
    void scan() {
        ScanMft(v.ctx);
        MoveOrphansToLost(v.ctx);
        MoveUnreachableFoldersToLost(v.ctx);
        items = test::ItemsByPath(v.ctx.rootItem);
    }
};

struct RecordCase {
    const char* name;
    // A function instead of ready bytes, so the record is built when its test runs and not while
    // the parameter list is being set up.
    std::function<Bytes()> record;
    const char* path;  // where the item appears, or null when it is not listed
};

class OneRecord : public testing::TestWithParam<RecordCase> {};

TEST_P(OneRecord, ListedWhereExpected) {
    Scanned s;
    // Whatever number the record claims, it is stored in slot 40; the RootRecord and
    // ExtensionFolder cases carry the numbers 5 and 11 there.
    s.put(40, GetParam().record());
    s.scan();
    // The root and "Lost" are always there.
    size_t expected = 1 + (GetParam().path ? 1 : 0);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // "Lost/#40" gives two entries, "Lost" and "#40".
    if (GetParam().path && std::string(GetParam().path).rfind("Lost/", 0) == 0) expected = 2;
    // The map leaves out the root itself: a record that is not listed leaves one entry, "Lost",
    // and a listed one makes two.
    EXPECT_EQ(s.items.size(), expected);
    if (GetParam().path) {
        EXPECT_EQ(s.items.count(GetParam().path), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneRecord,
    testing::Values(
        RecordCase{"Win32ThenDos",
                   [] {
                       // Name type 2 is the short DOS name. It must not replace the long name
                       // already found.
                       return File(40, kRoot, u"Long name.txt")
                           .fileName(kRoot, u"LONGNA~1.TXT", 2)
                           .residentData(Bytes(9, 1))
                           .build();
                   },
                   "Long name.txt"},
        RecordCase{"DosThenWin32",
                   [] {
                       // The same two names in reverse, so simply keeping the first one, or the
                       // last, cannot pass both cases.
                       RecordBuilder b;
                       b.recordNumber(40)
                           .standardInfo(0, 0)
                           .fileName(kRoot, u"LONGNA~1.TXT", 2)
                           .fileName(kRoot, u"Long name.txt", 1)
                           .residentData(Bytes(9, 1));
                       return b.build();
                   },
                   "Long name.txt"},
        RecordCase{"OnlyDosName",
                   [] {
                       // A DOS name alone does not count as a name. Although its parent is the
                       // root, the file ends as "#40" under "Lost".
                       RecordBuilder b;
                       b.recordNumber(40)
                           .standardInfo(0, 0)
                           .fileName(kRoot, u"SHORT.TXT", 2)
                           .residentData(Bytes(9, 1));
                       return b.build();
                   },
                   "Lost/#40"},
        RecordCase{"EmptyFile", [] { return File(40, kRoot, u"empty").residentData({}).build(); },
                   nullptr},
        RecordCase{"NoData", [] { return File(40, kRoot, u"nodata").build(); }, nullptr},
        RecordCase{
            "NamedStreamOnly",
            [] { return File(40, kRoot, u"ads").residentData(Bytes(5, 1), u"here").build(); },
            "ads:here"},
        RecordCase{"SystemName",
                   [] { return File(40, kRoot, u"$Bitmap").residentData(Bytes(5, 1)).build(); },
                   nullptr},
        RecordCase{"RootRecord", [] { return Folder(kRoot, kRoot, u".").indexRoot(kRoot).build(); },
                   nullptr},
        RecordCase{"ExtensionFolder",
                   [] { return Folder(11, kRoot, u"$Extend").largeIndexRoot().build(); },
                   "$Extend"},
        RecordCase{"ExtensionRecord",
                   [] {
                       // A base reference other than zero marks an extension record, which belongs
                       // to record 9 and is no file of its own, even with a name and data.
                       return File(40, kRoot, u"ext.txt")
                           .baseReference(9)
                           .residentData(Bytes(5, 1))
                           .build();
                   },
                   nullptr},
        RecordCase{"DamagedRecord",
                   [] {
                       // The last two bytes of each sector of a record must match its update
                       // sequence number. Flipping byte 510, in the first sector's pair, breaks
                       // the match, so the record is dropped.
                       Bytes r = File(40, kRoot, u"bad.txt").residentData(Bytes(600, 1)).build();
                       r[510] ^= 0xFF;
                       return r;
                   },
                   nullptr},
        RecordCase{"DeletedFile",
                   [] { return File(40, kRoot, u"gone.txt", 0).residentData(Bytes(5, 1)).build(); },
                   "gone.txt"}),
    test::CaseName());

TEST(ScanMft, FileFieldsFromTheRecord) {
    Scanned s;
    // Flags 0 make this a deleted file; its fields must be filled in all the same.
    s.put(40, File(40, kRoot, u"gone.txt", 0)
                  .nonResidentData(test::RunListBytes({{2, 3000}}), 700, 0, 1)
                  .build());
    s.scan();
    const ItemNode* item = s.items.at("gone.txt");
    EXPECT_EQ(item->flags, 0);
    EXPECT_EQ(item->key, 40u);
    // The size comes from the data attribute, not from the space it occupies, which is two
    // 512-byte clusters or 1024 bytes.
    EXPECT_EQ(item->size, 700u);
    EXPECT_EQ(item->recordLba, s.v.recordLba(40));
    EXPECT_EQ(item->creationDate, test::FatDate(2004, 3, 15));
    EXPECT_EQ(item->lastDate, test::FatDate(2021, 12, 31));
}

TEST(ScanMft, DatesOutsideTheFatRangeAreZero) {
    Scanned s;
    RecordBuilder b;
    // FAT dates begin with 1980, so the first time is one day too early. The second, with all bits
    // set, is no date FAT can express either.
    b.recordNumber(40)
        .standardInfo(test::NtfsTime(1979, 12, 31), ~uint64_t{0})
        .fileName(kRoot, u"old")
        .residentData(Bytes(1, 1));
    s.put(40, b.build());
    s.scan();
    EXPECT_EQ(s.items.at("old")->creationDate, 0);
    EXPECT_EQ(s.items.at("old")->lastDate, 0);
}

TEST(ScanMft, ChildrenFindTheirFolderWhateverTheOrder) {
    Scanned s;
    // Record 30 names folder 60 before that folder has been met, while record 70 names it
    // afterwards. Both must end in the same node.
    s.put(30, File(30, 60, u"early.txt").residentData(Bytes(3, 1)).build());
    s.put(60, Folder(60, kRoot, u"Docs").indexRoot(60).build());
    s.put(70, File(70, 60, u"late.txt").residentData(Bytes(3, 1)).build());
    s.put(80, Folder(80, 60, u"Sub").largeIndexRoot().build());
    s.scan();
    EXPECT_EQ(s.items.count("Docs/early.txt"), 1u);
    EXPECT_EQ(s.items.count("Docs/late.txt"), 1u);
    EXPECT_EQ(s.items.at("Docs/Sub")->key, 80u);
    EXPECT_EQ(s.items.at("Docs")->flags, 3);
    // The placeholder that early.txt needed has to become "Docs" itself. Left as a second node for
    // 60, it would show up here.
    EXPECT_EQ(s.items.count("Lost/#60"), 0u);
}

TEST(ScanMft, DeletedFolderWhoseRecordWasReused) {
    Scanned s;
    // Record 30 is now an ordinary file, so the parent reference of orphan.txt no longer leads to
    // a folder. The orphan must not hang below new.txt, but below a placeholder for 30.
    s.put(30, File(30, kRoot, u"new.txt").residentData(Bytes(3, 1)).build());
    s.put(40, File(40, 30, u"orphan.txt", 0).residentData(Bytes(3, 1)).build());
    s.scan();
    EXPECT_EQ(s.items.count("new.txt"), 1u);
    EXPECT_EQ(s.items.count("Lost/#30/orphan.txt"), 1u);
}

TEST(ScanMft, OlderFormatFolderTakesItsKeyFromTheRecordCounter) {
    Scanned s;
    // With the update sequence array at 0x2A the header has no room for the record's own number,
    // so the key can come only from the place in the table, here 45.
    RecordBuilder old(1024, 512, 0x2A);
    old.flags(3).standardInfo(0, 0).fileName(kRoot, u"Big").largeIndexRoot();
    s.put(45, old.build());
    s.put(46, File(46, 45, u"inside.txt").residentData(Bytes(3, 1)).build());
    s.scan();
    EXPECT_EQ(s.items.at("Big")->key, 45u);
    EXPECT_EQ(s.items.count("Big/inside.txt"), 1u);
}

TEST(ScanMft, FolderMetTwiceIsListedOnce) {
    Scanned s;
    s.put(30, Folder(30, kRoot, u"First").largeIndexRoot().build());
    s.put(31, File(31, kRoot, u"sibling.txt").residentData(Bytes(3, 1)).build());
    // Slot 32 holds a record that also calls itself 30. The later name wins, and the folder's node
    // is used again instead of a second one being made.
    s.put(32, Folder(30, kRoot, u"Again").largeIndexRoot().build());
    s.put(33, File(33, 30, u"in.txt").residentData(Bytes(3, 1)).build());
    s.scan();
    EXPECT_EQ(s.items.count("Again/in.txt"), 1u);
    // The sibling joined the root between the two meetings with the folder, so it must survive the
    // folder being linked anew.
    EXPECT_EQ(s.items.count("sibling.txt"), 1u);
    size_t folders = 0;
    // Walks the child list itself, because the map keeps one entry per path and would hide two
    // nodes of the same name.
    for (const ItemNode* c = s.v.ctx.rootItem->firstChild; c; c = c->nextSibling)
        folders += c->key == 30;
    EXPECT_EQ(folders, 1u);
}

TEST(ScanMft, FoldersNamingEachOtherEndUnderLost) {
    Scanned s;
    // A has B as its parent and B has A, so neither leads to the root; the third folder is its own
    // parent.
    s.put(30, Folder(30, 31, u"A").largeIndexRoot().build());
    s.put(31, Folder(31, 30, u"B").largeIndexRoot().build());
    s.put(32, Folder(32, 32, u"Self").largeIndexRoot().build());
    s.scan();
    // The ring may be cut at either folder, so both results are accepted.
    bool ringBroken = s.items.count("Lost/A/B") || s.items.count("Lost/B/A");
    EXPECT_TRUE(ringBroken);
    EXPECT_EQ(s.items.count("Lost/Self"), 1u);
    // A folder left as its own child would make a walk down the tree endless.
    EXPECT_EQ(s.items.at("Lost/Self")->firstChild, nullptr);
}

TEST(ScanMft, AttributeListGivesNameAndSize) {
    Scanned s;
    // The base record holds just its standard information and the list; names and data are in
    // record 41. The DOS name comes first there, so the long one has to be looked for.
    RecordBuilder extent;
    extent.recordNumber(41)
        .baseReference(40)
        .fileName(kRoot, u"SPREAD~1", 2)
        .fileName(kRoot, u"spread.bin");
    extent.nonResidentData(test::RunListBytes({{4, 3000}}), 5000, 0, 3);
    s.put(41, extent.build());
    // Types 0x10, 0x30 and 0x80 are standard information, file name and data; the second number is
    // the record holding the attribute. Record 41 has two names, hence two entries.
    Bytes list = test::AttributeListBytes({{0x10, 40}, {0x30, 41}, {0x30, 41}, {0x80, 41}});
    RecordBuilder base;
    base.recordNumber(40).standardInfo(0, 0).residentAttributeList(list);
    s.put(40, base.build());
    s.scan();
    ASSERT_EQ(s.items.count("spread.bin"), 1u);
    EXPECT_EQ(s.items.at("spread.bin")->size, 5000u);
    EXPECT_EQ(s.items.size(), 2u);  // the extension record is no item of its own
}

TEST(ScanMft, AttributeListNamingARecordPastTheMft) {
    Scanned s;
    // Both numbers lie far beyond the 256 records of the table. The file is left without name and
    // data, so it is not listed, and the bad references raise no message.
    Bytes list = test::AttributeListBytes({{0x10, 40}, {0x30, 0x00FFFFFF}, {0x80, 0x7FFFFFFF}});
    RecordBuilder base;
    base.recordNumber(40).standardInfo(0, 0).residentAttributeList(list);
    s.put(40, base.build());
    s.scan();
    EXPECT_EQ(s.items.size(), 1u);
    EXPECT_TRUE(s.v.ui.messages.empty());
}

// The records an attribute list names, and a list held in clusters of its
// own, are read with recovery as the record joins the tree; the worker that
// prepared the record has announced them to the device by then.
TEST(ScanMft, WhatAnAttributeListNeedsIsAnnouncedBeforeItIsRead) {
    // Two files cover both needs: record 40 has its list inside but its name and data in record
    // 41, and record 50 keeps even the list in a cluster of its own.
    constexpr uint64_t kListCluster = 3000;
    Scanned s;
    RecordBuilder extent;
    extent.recordNumber(41).baseReference(40).fileName(kRoot, u"spread.bin");
    extent.nonResidentData(test::RunListBytes({{4, 3100}}), 5000, 0, 3);
    s.put(41, extent.build());
    RecordBuilder base;
    base.recordNumber(40).standardInfo(0, 0).residentAttributeList(
        test::AttributeListBytes({{0x10, 40}, {0x30, 41}, {0x80, 41}}));
    s.put(40, base.build());
    const Bytes list = test::AttributeListBytes({{0x10, 50}, {0x30, 51}, {0x80, 51}});
    s.v.putCluster(kListCluster, list);
    RecordBuilder listed;
    listed.recordNumber(50).standardInfo(0, 0).nonResidentAttributeList(
        test::RunListBytes({{1, kListCluster}}), list.size());
    s.put(50, listed.build());
    RecordBuilder listedExtent;
    listedExtent.recordNumber(51).baseReference(50).fileName(kRoot, u"listed.bin");
    listedExtent.nonResidentData(test::RunListBytes({{4, 3200}}), 6000, 0, 3);
    s.put(51, listedExtent.build());
    s.scan();
    ASSERT_EQ(s.items.count("spread.bin"), 1u);
    ASSERT_EQ(s.items.count("listed.bin"), 1u);

    const std::vector<FaultInjectingDevice::Read>& reads = s.v.faults->reads();
    const std::vector<FaultInjectingDevice::Hint>& hints = s.v.faults->hints();
    struct Wanted {
        uint64_t offset;
        size_t count;
    };
    // The scan reads in blocks of 64 records, so none of those reads starts at record 41. A read
    // at exactly that offset was made for the attribute list.
    for (const Wanted& w :
         {Wanted{s.v.recordLba(41) * 512, 1024}, Wanted{kListCluster * 512, list.size()}}) {
        auto read =
            std::find_if(reads.begin(), reads.end(),
                         [&](const FaultInjectingDevice::Read& r) { return r.offset == w.offset; });
        ASSERT_NE(read, reads.end()) << w.offset;
        auto hint =
            std::find_if(hints.begin(), hints.end(),
                         [&](const FaultInjectingDevice::Hint& h) { return h.offset == w.offset; });
        ASSERT_NE(hint, hints.end()) << w.offset;
        EXPECT_EQ(hint->count, w.count) << w.offset;
        // `readsBefore` is compared with the position of the read in the log. For a read at index
        // 7, a hint noted after 7 reads still came first; one noted after 8 came too late.
        EXPECT_LE(hint->readsBefore, static_cast<size_t>(read - reads.begin())) << w.offset;
    }
}

TEST(ScanMft, ProgressPerBlockOfRecords) {
    Scanned s;
    s.scan();
    // 256 records of 2 sectors in blocks of 128 sectors.
    ASSERT_EQ(s.v.ui.progressCalls.size(), 4u);
    // A block of 128 sectors holds 64 records, which gives calls at 0, 64, 128 and 192. Each
    // reports the first record of its block, so there is no closing call with 256.
    EXPECT_EQ(s.v.ui.progressCalls[0], std::make_pair(0u, 256u));
    EXPECT_EQ(s.v.ui.progressCalls[3], std::make_pair(192u, 256u));
}

TEST(ScanMft, StoppedBeforeTheFirstBlock) {
    Scanned s;
    s.put(40, File(40, kRoot, u"a").residentData(Bytes(3, 1)).build());
    // Cleared before the scan begins, so neither a progress call nor an item may come of it; the
    // one entry left is "Lost".
    s.v.ctx.keepRunning = 0;
    s.scan();
    EXPECT_TRUE(s.v.ui.progressCalls.empty());
    EXPECT_EQ(s.items.size(), 1u);
}

TEST(ScanMft, ReadErrorEndsTheScanWithWhatWasFound) {
    Scanned s;
    s.put(20, File(20, kRoot, u"before.txt").residentData(Bytes(3, 1)).build());
    s.put(100, File(100, kRoot, u"after.txt").residentData(Bytes(3, 1)).build());
    // Record 90 shares the block 64..127 with record 100, while record 20 lies in the block
    // before. So after.txt is lost although its own sectors can be read.
    s.v.faults->failSector(s.v.recordLba(90), EACCES);
    s.scan();
    ASSERT_EQ(s.v.ui.messages.size(), 1u);
    EXPECT_EQ(s.v.ui.messages[0].caption, "Error");
    EXPECT_EQ(s.items.count("before.txt"), 1u);
    EXPECT_EQ(s.items.count("after.txt"), 0u);
}

TEST(ScanMft, RunsPastTheVolumeAndGarbageRecordsAreHarmless) {
    Scanned s;
    // The fixed seed gives the same garbage on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (uint32_t n = 16; n < 256; ++n) {
        Bytes r = File(n, random() % 300, u"r").residentData(Bytes(8, 1)).build();
        // Changes 40 bytes, 13 apart, starting at 0x38 or later. The record header before that
        // stays whole, so the damage reaches the code that walks the attributes. From 0x38 itself
        // the last byte hit is 56 + 39 * 13 = 563.
        for (size_t i = 0x38 + random() % 200, k = 0; k < 40; ++k)
            r[(i + k * 13) % r.size()] = static_cast<uint8_t>(random());
        s.put(n, r);
    }
    // A run is a cluster count, then its first cluster. This one starts far behind the 8192
    // clusters of the volume; the next starts inside, but 100 + 0xFFFFFFFF is 99 in 32 bits, so a
    // plain end check could be fooled.
    s.v.ctx.mftRunList.push_back({0xFFFFFFFF, 1u << 30, 0});
    s.v.ctx.mftRunList.push_back({0xFFFFFFFF, 100, 0});  // wraps round the volume's end
    s.scan();
    // What is listed depends on the garbage; the point is that the scan comes to an end with the
    // tree intact enough to walk.
    EXPECT_GE(s.items.size(), 1u);
}

TEST(ScanMft, AbsurdGeometryScansNothing) {
    Scanned s;
    // With no sectors per record there is no step from one record to the next, so the scan has to
    // give up before the first block.
    s.v.ctx.volume.sectorsPerMftRecord = 0;
    s.scan();
    EXPECT_TRUE(s.v.ui.progressCalls.empty());
}

}  // namespace
}  // namespace rekovo

namespace rekovo {
namespace {

// An $MFT of several pieces: files early, their folders only in the last
// piece, every seventh file deleted. Parsed on several threads, the items
// still join the tree as one pass in record order would make them.
struct ManyPieces {
    static constexpr uint32_t kRecords = 4000;
    // Files fill 16..3899 and folders 3900..3909, so each file is met before its folder.
    static constexpr uint32_t kFirstFolder = 3900;
    static constexpr uint32_t kFolders = 10;
    test::NtfsTestVolume v{16384, 1, 16, kRecords};
    std::map<std::string, const ItemNode*> items;
    ManyPieces() {
        for (uint32_t f = 0; f < kFolders; ++f)
            v.putRecord(
                kFirstFolder + f,
                Folder(kFirstFolder + f, kRoot, u"dir" + Utf8ToUtf16(std::to_string(f))).build());
        // Record 21, for example, goes into folder 3901 and, being a multiple of 7, is deleted;
        // its path is "dir1/f21".
        for (uint32_t n = 16; n < kFirstFolder; ++n)
            v.putRecord(n, File(n, kFirstFolder + n % kFolders,
                                u"f" + Utf8ToUtf16(std::to_string(n)), n % 7 ? 1 : 0)
                               .residentData(Bytes(5, 1))
                               .build());
    }
    void scan() {
        ScanMft(v.ctx);
        MoveOrphansToLost(v.ctx);
        MoveUnreachableFoldersToLost(v.ctx);
        items = test::ItemsByPath(v.ctx.rootItem);
    }
    static std::string PathOf(uint32_t n) {
        return "dir" + std::to_string(n % kFolders) + "/f" + std::to_string(n);
    }
};

TEST(ScanMftPieces, EveryRecordJoinsUnderItsFolderInRecordOrder) {
    ManyPieces s;
    s.scan();
    // One for "Lost", 10 folders and 3884 files: 3895 entries. A placeholder left over would raise
    // the count.
    EXPECT_EQ(s.items.size(), 1 + ManyPieces::kFolders + (ManyPieces::kFirstFolder - 16));
    for (uint32_t n = 16; n < ManyPieces::kFirstFolder; ++n) {
        auto item = s.items.find(ManyPieces::PathOf(n));
        ASSERT_NE(item, s.items.end()) << n;
        EXPECT_EQ(item->second->isPresent(), n % 7 != 0) << n;
        EXPECT_EQ(item->second->key, n);
    }
    // Children are prepended as records join: the last record comes first.
    const ItemNode* dir0 = s.items.at("dir0");
    ASSERT_NE(dir0->firstChild, nullptr);
    // 3890 is the last file number whose remainder by 10 is zero. Another number here would mean
    // that the pieces joined out of order.
    EXPECT_EQ(dir0->firstChild->key, 3890u);
    // The root is the one live node not in the map. Any more would be nodes that were made but
    // neither joined to the tree nor given back.
    EXPECT_EQ(s.v.ctx.itemTree.liveNodes(), s.items.size() + 1);
}

TEST(ScanMftPieces, ReadErrorInALaterPieceKeepsTheBlocksBeforeIt) {
    ManyPieces s;
    // The folders from 3900 on are not reached either, so the files that did join are all found
    // below "Lost", under placeholders named by folder number.
    s.v.faults->failSector(s.v.recordLba(2500), EACCES);
    s.scan();
    ASSERT_EQ(s.v.ui.messages.size(), 1u);
    // Records are read 64 at a time: the block holding record 2500 starts at 2496.
    for (uint32_t n = 16; n < ManyPieces::kFirstFolder; ++n)
        EXPECT_EQ(
            s.items.count("Lost/#" +
                          std::to_string(ManyPieces::kFirstFolder + n % ManyPieces::kFolders) +
                          "/f" + std::to_string(n)),
            n < 2496 ? 1u : 0u)
            << n;
}

// Stops the scan when the progress reaches a record.
struct StoppingFrontend : RecordingFrontend {
    // Must be set, together with stopAt, before the scan starts: progress() writes through it, and
    // a stopAt of 0 would stop at the first call.
    RecoveryContext* ctx = nullptr;
    uint32_t stopAt = 0;
    void progress(uint32_t done, uint32_t total) override {
        // Recorded before the stop, so the call that caused it is the last one in progressCalls.
        RecordingFrontend::progress(done, total);
        if (done >= stopAt) ctx->keepRunning = 0;
    }
};

TEST(ScanMftPieces, AStopInsideAPieceJoinsNothingAfterItAndLeavesNoStrayNodes) {
    ManyPieces s;
    StoppingFrontend ui;
    ui.ctx = &s.v.ctx;
    ui.stopAt = 1088;  // the second block of the second piece
    // Takes the place of the volume's own frontend, so the progress calls of this test are found
    // in `ui` and not in `s.v.ui`.
    s.v.ctx.frontend = &ui;
    s.scan();
    ASSERT_EQ(ui.progressCalls.back().first, 1088u);
    // The block the stop came in still joins (16..1151), under placeholders of
    // the folders not reached; nothing after it.
    EXPECT_EQ(s.items.size(), 1 + ManyPieces::kFolders + (1152 - 16));
    // Records parsed ahead on other threads may already have nodes when the stop comes. Those must
    // be given back, leaving just the listed items and the root.
    EXPECT_EQ(s.v.ctx.itemTree.liveNodes(), s.items.size() + 1);
}

}  // namespace
}  // namespace rekovo
