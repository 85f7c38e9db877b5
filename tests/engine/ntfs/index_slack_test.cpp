// Folder index slack: the entry reader refuses each kind of damage on its
// own, INDX blocks are checked with their update sequence, and the scan
// names a nameless deleted file from an entry and lists a file whose record
// was reused, with nothing to save.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>

#include "engine/extract/ntfs_extract.h"
#include "engine/extract/output_sink.h"
#include "engine/item_tree.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/index_block.h"
#include "engine/ntfs/index_entry.h"
#include "engine/ntfs/index_names.h"
#include "engine/ntfs/mft_scan.h"
#include "engine/unreachable_folders.h"
#include "engine/utf8.h"
#include "support/case_name.h"
#include "support/ntfs_builders.h"

namespace rekovo {
namespace {

using test::Bytes;
using test::IndexEntryFields;
using test::RecordBuilder;

// Records 0 to 255 exist, so kRecords itself is the first number out of range. The volume is built
// with it and the readers get it as their limit.
constexpr uint32_t kRecords = 256;
// NTFS keeps the root folder in record 5.
constexpr uint32_t kRoot = 5;
constexpr uint32_t kFolder = 30;

// Low byte first, as NTFS stores its numbers; `at + 1` has to lie within b.
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// One kind of damage. fieldDamage suits a bad value in an otherwise well-formed entry, damage
// suits bytes that contradict each other; a null function is skipped.
struct DamageCase {
    const char* name;
    std::function<void(IndexEntryFields&)> fieldDamage;  // before the entry is built
    std::function<void(Bytes&)> damage;
};

class DamagedEntry : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedEntry, IsRefused) {
    IndexEntryFields fields;
    if (GetParam().fieldDamage) GetParam().fieldDamage(fields);
    Bytes entry = test::IndexEntryBytes(fields);
    if (GetParam().damage) GetParam().damage(entry);
    IndexEntry e;
    EXPECT_FALSE(ReadIndexEntry(LeReader(entry.data(), entry.size()), 0, kRecords, e));
}

// An entry has its record reference at 0, its length at 8, the key length at 0x0A, flags at 0x0C
// and the key at 0x10. In the key, the name length is at 0x40 and the name at 0x42.
// KeyTooShortForName leaves 0x44 - 0x42 = 2 bytes, one character. LengthPastBytes adds 8 to stay a
// multiple of 8, so that the bounds have to refuse it. HighReferenceBits adds 2^32 to the record
// number, which a reader keeping 32 bits would miss.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedEntry,
    testing::Values(
        DamageCase{"LengthNotMultipleOf8", nullptr,
                   [](Bytes& e) { Put16(e, 8, static_cast<uint16_t>(e.size() - 4)); }},
        DamageCase{"LengthBelowKey", nullptr, [](Bytes& e) { Put16(e, 8, 0x40); }},
        DamageCase{"LengthPastBytes", nullptr,
                   [](Bytes& e) { Put16(e, 8, static_cast<uint16_t>(e.size() + 8)); }},
        DamageCase{"KeyTooShortForName", nullptr, [](Bytes& e) { Put16(e, 0x0A, 0x44); }},
        DamageCase{"NoName", nullptr, [](Bytes& e) { e[0x10 + 0x40] = 0; }},
        DamageCase{"NameLongerThanKey", nullptr, [](Bytes& e) { e[0x10 + 0x40] = 200; }},
        DamageCase{"NulInName", nullptr, [](Bytes& e) { e[0x10 + 0x42 + 2] = 0; }},
        DamageCase{"SlashInName", [](IndexEntryFields& s) { s.name = u"a/b"; }, nullptr},
        DamageCase{"DosNameOnly", [](IndexEntryFields& s) { s.space = 2; }, nullptr},
        DamageCase{"UnknownNamespace", [](IndexEntryFields& s) { s.space = 7; }, nullptr},
        DamageCase{"LastEntry", nullptr, [](Bytes& e) { Put16(e, 0x0C, 2); }},
        DamageCase{"RecordPastMft", [](IndexEntryFields& s) { s.record = kRecords; }, nullptr},
        DamageCase{"SystemRecord", [](IndexEntryFields& s) { s.record = 3; }, nullptr},
        DamageCase{"ParentPastMft", [](IndexEntryFields& s) { s.parent = kRecords + 1; }, nullptr},
        DamageCase{"HighReferenceBits", nullptr, [](Bytes& e) { e[4] = 1; }},
        DamageCase{"Truncated", nullptr, [](Bytes& e) { e.resize(0x40); }}),
    test::CaseName());

TEST(IndexEntry, SoundEntryGivesItsFields) {
    IndexEntryFields fields;
    fields.record = 77;
    fields.sequence = 9;
    fields.parent = kFolder;
    fields.name = u"report.txt";
    fields.size = 12345;
    Bytes entry = test::IndexEntryBytes(fields);
    IndexEntry e;
    ASSERT_TRUE(ReadIndexEntry(LeReader(entry.data(), entry.size()), 0, kRecords, e));
    EXPECT_EQ(e.record, 77u);
    EXPECT_EQ(e.sequence, 9u);
    EXPECT_EQ(e.parent, kFolder);
    EXPECT_EQ(e.name, u"report.txt");
    EXPECT_EQ(e.size, 12345u);
    EXPECT_EQ(e.length, entry.size());
}

// Joins the parts without padding, so alignment is up to the caller.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Keeps a copy of each entry found.
SlackEntryAdd Into(std::vector<IndexEntry>& out) {
    return [&out](const IndexEntry& e) { out.push_back(e); };
}

// An entry in kFolder. `sequence` is the one the record had when the entry was written, and the
// scan tests play it against the record's own. The size stays at the builder's default, 1000
// bytes.
IndexEntryFields Entry(uint32_t record, const std::u16string& name, uint16_t sequence = 1) {
    IndexEntryFields s;
    s.record = record;
    s.name = name;
    s.sequence = sequence;
    s.parent = kFolder;
    return s;
}

TEST(IndexSlack, DamagedEntriesAndGarbageAreSteppedOver) {
    Bytes damaged = test::IndexEntryBytes(Entry(kRecords + 5, u"past.txt"));
    const Bytes slack =
        Concat({Bytes(24, 0xEE), test::IndexEntryBytes(Entry(40, u"one.txt")), damaged, Bytes(8, 0),
                test::IndexEntryBytes(Entry(41, u"two.txt"))});
    std::vector<IndexEntry> out;
    ReadSlackEntries(LeReader(slack.data(), slack.size()), 0, slack.size(), kRecords, Into(out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, u"one.txt");
    EXPECT_EQ(out[1].name, u"two.txt");
}

TEST(IndexSlack, BlockIsReadOnlyWithItsUpdateSequence) {
    const Bytes slack = test::IndexEntryBytes(Entry(40, u"one.txt"));
    Bytes block = test::IndexBlockBytes(4096, slack);
    std::vector<IndexEntry> out;
    Bytes sound = block;
    EXPECT_TRUE(ReadIndexBlockSlack(sound, kRecords, Into(out)));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, u"one.txt");

    // A block end that does not carry the sequence number: half written.
    Bytes torn = block;
    torn[3 * 512 - 2] ^= 0xFF;
    out.clear();
    EXPECT_FALSE(ReadIndexBlockSlack(torn, kRecords, Into(out)));
    Bytes notIndx = block;
    notIndx[0] = 'X';
    EXPECT_FALSE(ReadIndexBlockSlack(notIndx, kRecords, Into(out)));
    Bytes wrongCount = block;
    Put16(wrongCount, 6, 4);
    EXPECT_FALSE(ReadIndexBlockSlack(wrongCount, kRecords, Into(out)));
    EXPECT_TRUE(out.empty());
}

// "Folder" under the root: `rootSlack` after its index root's entries, and
// one INDX block at cluster 1000.
Bytes FolderRecord(const Bytes& rootSlack) {
    return RecordBuilder()
        .recordNumber(kFolder)
        .flags(3)
        .standardInfo(0, 0)
        .fileName(kRoot, u"Folder")
        .indexRootWithSlack(rootSlack)
        .indexAllocation(test::RunListBytes({{8, 1000}}), 4096)
        .build();
}

// Record `n`: a deleted file of 10 bytes with no name of its own, which the
// folders' slack names.
Bytes NamelessDeletedFile(uint32_t n) {
    return RecordBuilder()
        .recordNumber(n)
        .flags(0)
        .standardInfo(0, 0)
        .residentData(Bytes(10, 7))
        .build();
}

// A folder whose index root keeps old entries in its slack, and one INDX
// block of old entries in clusters 1000..1007 (one sector each).
constexpr uint64_t kIndexBlockLba = 1000;

struct SlackVolume {
    test::NtfsTestVolume v{8192, 1, 16, kRecords};
    // Points at nodes of the tree in `v`, so it is of use only while the volume lives.
    std::map<std::string, const ItemNode*> items;

    // `beforeScan` may damage the volume or its reads first.
    explicit SlackVolume(const std::function<void(test::NtfsTestVolume&)>& beforeScan = nullptr) {
        const Bytes rootSlack = Concat({test::IndexEntryBytes(Entry(40, u"back.txt", 1)),
                                        test::IndexEntryBytes(Entry(41, u"old.txt", 1)),
                                        test::IndexEntryBytes(Entry(kRecords + 3, u"bad.txt"))});
        const Bytes blockSlack = test::IndexEntryBytes(Entry(42, u"from block.txt", 4));
        v.putCluster(1000, test::IndexBlockBytes(4096, blockSlack));
        v.putRecord(kFolder, FolderRecord(rootSlack));
        // Deleted, freed (sequence counted on), and without a name of its own.
        v.putRecord(40, RecordBuilder()
                            .recordNumber(40)
                            .flags(0)
                            .sequence(2)
                            .standardInfo(0, 0)
                            .residentData(Bytes(50, 7))
                            .build());
        // Taken by another file since.
        v.putRecord(41, RecordBuilder()
                            .recordNumber(41)
                            .flags(1)
                            .sequence(3)
                            .standardInfo(0, 0)
                            .fileName(kRoot, u"new.txt")
                            .residentData(Bytes(20, 1))
                            .build());
        // Taken and removed again: a later file's.
        v.putRecord(42, RecordBuilder()
                            .recordNumber(42)
                            .flags(0)
                            .sequence(9)
                            .standardInfo(0, 0)
                            .fileName(kRoot, u"later.txt")
                            .residentData(Bytes(20, 1))
                            .build());
        if (beforeScan) beforeScan(v);
        ScanMft(v.ctx);
        MoveOrphansToLost(v.ctx);
        MoveUnreachableFoldersToLost(v.ctx);
        items = test::ItemsByPath(v.ctx.rootItem);
    }
};

// The entry gives the name and folder, the record the data: the size is the record's 50 bytes, not
// the entry's 1000. A file left without a name would be at Lost/#40.
TEST(IndexSlackScan, NamelessDeletedFileTakesTheEntrysNameAndFolder) {
    SlackVolume s;
    ASSERT_EQ(s.items.count("Folder/back.txt"), 1u);
    EXPECT_EQ(s.items.count("Lost/#40"), 0u);
    const ItemNode* back = s.items.at("Folder/back.txt");
    EXPECT_FALSE(back->isOverwritten());
    EXPECT_EQ(back->size, 50u);
    BufferOutputSink sink;
    s.v.ctx.currentFileBytes = 0;
    EXPECT_EQ(ExtractNtfsFile(s.v.ctx, *back, sink), ExtractResult::Written);
    EXPECT_EQ(sink.bytes, Bytes(50, 7));
}

// The name lived only in an extension record, freed with the file and taken
// since as another file's own record: that name is not the file's, the
// index's is.
TEST(IndexSlackScan, NameOnlyInAFreedExtensionRecordComesFromTheIndex) {
    test::NtfsTestVolume v{8192, 1, 16, kRecords};
    const Bytes rootSlack = test::IndexEntryBytes(Entry(40, u"lost name.txt", 1));
    v.putRecord(kFolder, RecordBuilder()
                             .recordNumber(kFolder)
                             .flags(3)
                             .standardInfo(0, 0)
                             .fileName(kRoot, u"Folder")
                             .indexRootWithSlack(rootSlack)
                             .build());
    // The list sends the reader to record 41 for the name (0x30), but 41 has no base reference and
    // is in use under its own name. Believing it would show the deleted file as a second other.txt
    // in the root.
    Bytes list = test::AttributeListBytes({{0x10, 40}, {0x30, 41}, {0x80, 40}});
    v.putRecord(40, RecordBuilder()
                        .recordNumber(40)
                        .flags(0)
                        .sequence(2)
                        .standardInfo(0, 0)
                        .residentAttributeList(list)
                        .residentData(Bytes(30, 5))
                        .build());
    v.putRecord(41, RecordBuilder()
                        .recordNumber(41)
                        .flags(1)
                        .standardInfo(0, 0)
                        .fileName(kRoot, u"other.txt")
                        .residentData(Bytes(10, 1))
                        .build());
    ScanMft(v.ctx);
    MoveOrphansToLost(v.ctx);
    const std::map<std::string, const ItemNode*> items = test::ItemsByPath(v.ctx.rootItem);
    ASSERT_EQ(items.count("Folder/lost name.txt"), 1u);
    EXPECT_EQ(items.at("Folder/lost name.txt")->size, 30u);
    // Record 41, named in the list, is in use, but the file is record 40's and stays a deleted
    // one.
    EXPECT_FALSE(items.at("Folder/lost name.txt")->isPresent());
    ASSERT_EQ(items.count("other.txt"), 1u);
    EXPECT_TRUE(items.at("other.txt")->isPresent());
}

// Record 41 is in use by its new owner and record 42 has been deleted again; both cases must end
// alike.
TEST(IndexSlackScan, EntriesOfReusedRecordsAreListedWithNothingToSave) {
    SlackVolume s;
    for (const char* path : {"Folder/old.txt", "Folder/from block.txt"}) {
        ASSERT_EQ(s.items.count(path), 1u) << path;
        const ItemNode* item = s.items.at(path);
        EXPECT_TRUE(item->isOverwritten()) << path;
        EXPECT_FALSE(item->isPresent()) << path;
        // The size comes from the entry; the reused records hold 20 bytes each.
        EXPECT_EQ(item->size, 1000u) << path;
        BufferOutputSink sink;
        // The refusal keeps a later file's bytes from being saved under the old name.
        EXPECT_EQ(ExtractNtfsFile(s.v.ctx, *item, sink), ExtractResult::RecordReused) << path;
        EXPECT_TRUE(sink.bytes.empty());
    }
    // Listing the old name must not push out the file that owns record 41 now.
    EXPECT_EQ(s.items.count("new.txt"), 1u);
    EXPECT_EQ(s.items.count("Folder/bad.txt"), 0u);
    EXPECT_TRUE(s.v.ui.messages.empty());
}

// The INDX block is read on a worker with a plain read; when that fails the
// folder is read again on the scan thread with recovery, as any read: a bad
// sector reads as zeros (the block then fails its update sequence and gives
// nothing), an error that cannot be recovered ends the scan after telling.
// The slack a worker gathers is packed as it is found: when the read of the
// folder's INDX block then fails, the root's entries packed before it are
// taken back, so that the join's read with recovery does not add them twice.
TEST(IndexSlackGather, APlainReadThatFailsLeavesThePackedBlockAsItWas) {
    const Bytes rootSlack = test::IndexEntryBytes(Entry(40, u"back.txt", 1));
    Bytes folder = FolderRecord(rootSlack);
    ASSERT_TRUE(ValidateFileRecord(folder));  // as the scan has it: checked, block ends put back
    const std::vector<uint8_t> before = {1, 2, 3};
    const auto gather = [&](bool failBlock, std::vector<uint8_t>& out) {
        test::NtfsTestVolume v{8192, 1, 16, kRecords};
        v.putCluster(1000, test::IndexBlockBytes(
                               4096, test::IndexEntryBytes(Entry(42, u"from block.txt", 4))));
        if (failBlock) v.faults->failSector(kIndexBlockLba + 3, EIO);
        return GatherIndexSlack(v.ctx, folder.data(), folder.size(), SlackReads::Plain, out);
    };

    std::vector<uint8_t> failed = before;
    EXPECT_FALSE(gather(true, failed));
    EXPECT_EQ(failed, before);

    std::vector<uint8_t> read = before;
    ASSERT_TRUE(gather(false, read));
    ASSERT_GT(read.size(), before.size());
    PackedIndexEntries packed;
    packed.append(std::vector<uint8_t>(read.begin() + before.size(), read.end()));
    std::vector<std::u16string> names;
    packed.forEach([&](const PackedIndexEntry& e) {
        names.push_back(e.name());
        return true;
    });
    EXPECT_EQ(names, (std::vector<std::u16string>{u"back.txt", u"from block.txt"}));
}

TEST(IndexSlackScan, AnIndexBlockAWorkerCannotReadIsReadAgainWithRecovery) {
    SlackVolume bad([](test::NtfsTestVolume& v) { v.faults->failSector(kIndexBlockLba + 3, EIO); });
    EXPECT_TRUE(bad.v.ui.messages.empty());
    EXPECT_EQ(bad.items.count("Folder/back.txt"), 1u);
    EXPECT_EQ(bad.items.count("Folder/old.txt"), 1u);
    EXPECT_EQ(bad.items.count("Folder/from block.txt"), 0u);
    size_t sectorReads = 0;
    for (const FaultInjectingDevice::Read& read : bad.v.faults->reads())
        sectorReads += read.offset / 512 >= kIndexBlockLba &&
                       read.offset / 512 < kIndexBlockLba + 8 && read.count == 512;
    EXPECT_EQ(sectorReads, 8u) << "the block is read again a sector at a time";

    SlackVolume fatal(
        [](test::NtfsTestVolume& v) { v.faults->failSector(kIndexBlockLba, EACCES); });
    ASSERT_EQ(fatal.v.ui.messages.size(), 1u);
    EXPECT_EQ(fatal.v.ui.messages[0].caption, "Error");
    EXPECT_EQ(fatal.items.count("new.txt"), 0u) << "nothing after the folder joins";
}

// The INDX blocks of the folders a worker prepares are announced to the
// device together, before the first of them is read, so that these small
// scattered reads are not waited for one at a time; nothing else is
// announced, and each announced range is then read.
constexpr uint64_t kSecondBlockLba = 1100;

TEST(IndexSlackScan, FoldersIndexBlocksAreAnnouncedTogetherBeforeAnyIsRead) {
    SlackVolume s([](test::NtfsTestVolume& v) {
        IndexEntryFields gone = Entry(41, u"gone.txt", 2);
        gone.parent = kFolder + 1;
        v.putCluster(kSecondBlockLba, test::IndexBlockBytes(4096, test::IndexEntryBytes(gone)));
        v.putRecord(kFolder + 1,
                    RecordBuilder()
                        .recordNumber(kFolder + 1)
                        .flags(3)
                        .standardInfo(0, 0)
                        .fileName(kRoot, u"Second")
                        .indexRootWithSlack({})
                        .indexAllocation(test::RunListBytes({{8, kSecondBlockLba}}), 4096)
                        .build());
    });
    EXPECT_EQ(s.items.count("Second/gone.txt"), 1u);
    const std::vector<FaultInjectingDevice::Read>& reads = s.v.faults->reads();
    const std::vector<FaultInjectingDevice::Hint>& hints = s.v.faults->hints();
    auto firstReadOf = [&](uint64_t offset) {
        for (size_t i = 0; i < reads.size(); ++i)
            if (reads[i].offset == offset && reads[i].count == 4096) return i;
        return reads.size();
    };
    const size_t firstBlock = firstReadOf(kIndexBlockLba * 512);
    const size_t secondBlock = firstReadOf(kSecondBlockLba * 512);
    ASSERT_LT(firstBlock, reads.size());
    ASSERT_LT(secondBlock, reads.size());
    ASSERT_EQ(hints.size(), 2u);
    for (const FaultInjectingDevice::Hint& hint : hints) {
        EXPECT_TRUE(hint.offset == kIndexBlockLba * 512 || hint.offset == kSecondBlockLba * 512)
            << hint.offset;
        EXPECT_EQ(hint.count, 4096u);
        EXPECT_LE(hint.readsBefore, std::min(firstBlock, secondBlock)) << hint.offset;
    }
    EXPECT_NE(hints[0].offset, hints[1].offset);
}

// A volume read before is in the system's cache: its blocks are not
// announced again, and the slack is gathered as from a cold disk.
TEST(IndexSlackScan, BlocksAlreadyInMemoryAreNotAnnounced) {
    SlackVolume s([](test::NtfsTestVolume& v) { v.faults->setInMemory(true); });
    EXPECT_TRUE(s.v.faults->hints().empty());
    EXPECT_EQ(s.items.count("Folder/back.txt"), 1u);
    EXPECT_EQ(s.items.count("Folder/from block.txt"), 1u);
}

// A folder index in several runs, one of them sparse, with a block split
// over two runs: each block is read where its runs put it.
TEST(IndexSlackScan, AnIndexInSeveralRunsIsReadWhereItsRunsPutIt) {
    test::NtfsTestVolume v{8192, 1, 16, kRecords};
    const Bytes first = test::IndexBlockBytes(4096, test::IndexEntryBytes(Entry(40, u"first.txt")));
    const Bytes second =
        test::IndexBlockBytes(4096, test::IndexEntryBytes(Entry(41, u"second.txt")));
    v.putCluster(1000, first);
    v.putCluster(2000, Bytes(second.begin(), second.begin() + 2048));
    v.putCluster(3000, Bytes(second.begin() + 2048, second.end()));
    v.putRecord(kFolder,
                RecordBuilder()
                    .recordNumber(kFolder)
                    .flags(3)
                    .standardInfo(0, 0)
                    .fileName(kRoot, u"Folder")
                    .indexRootWithSlack({})
                    .indexAllocation(test::RunListBytes({{8, 1000}, {8, 0}, {4, 2000}, {4, 3000}}),
                                     3 * 4096)
                    .build());
    for (uint32_t n : {40u, 41u}) v.putRecord(n, NamelessDeletedFile(n));
    ScanMft(v.ctx);
    const std::map<std::string, const ItemNode*> items = test::ItemsByPath(v.ctx.rootItem);
    EXPECT_EQ(items.count("Folder/first.txt"), 1u);
    EXPECT_EQ(items.count("Folder/second.txt"), 1u);
}

// More folders than the scan holds pieces of at once, each naming in its
// slack one of a few nameless deleted files: the folders' slack is gathered
// on several threads, yet each file takes its name from the first folder in
// record order that names it, as one pass in record order would.
TEST(IndexSlackScan, SlackOfManyFoldersNamesFilesInRecordOrder) {
    constexpr uint32_t kMany = 12000;
    constexpr uint32_t kFirstFolder = 16;
    constexpr uint32_t kFolders = 11000;
    constexpr uint32_t kFirstNameless = 11500;
    constexpr uint32_t kNameless = 100;
    test::NtfsTestVolume v{32768, 1, 16, kMany};
    for (uint32_t f = 0; f < kFolders; ++f) {
        const uint32_t folder = kFirstFolder + f;
        IndexEntryFields entry =
            Entry(kFirstNameless + f % kNameless, u"n" + Utf8ToUtf16(std::to_string(f)));
        entry.parent = folder;
        v.putRecord(folder, RecordBuilder()
                                .recordNumber(folder)
                                .flags(3)
                                .standardInfo(0, 0)
                                .fileName(kRoot, u"d" + Utf8ToUtf16(std::to_string(f)))
                                .indexRootWithSlack(test::IndexEntryBytes(entry))
                                .build());
    }
    for (uint32_t k = 0; k < kNameless; ++k)
        v.putRecord(kFirstNameless + k, NamelessDeletedFile(kFirstNameless + k));
    ScanMft(v.ctx);
    const std::map<std::string, const ItemNode*> items = test::ItemsByPath(v.ctx.rootItem);
    EXPECT_TRUE(v.ui.messages.empty());
    for (uint32_t k = 0; k < kNameless; ++k) {
        const std::string path = "d" + std::to_string(k) + "/n" + std::to_string(k);
        ASSERT_EQ(items.count(path), 1u) << path;
        EXPECT_EQ(items.at(path)->key, kFirstNameless + k);
    }
    EXPECT_EQ(items.size(), 1 + kFolders + kNameless) << "Lost, and each file named once";
}

}  // namespace
}  // namespace rekovo
