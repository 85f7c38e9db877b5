/*
 * Feeds hand-made FAT directory clusters to ParseDirectoryBuffer and checks the nodes that appear
 * under the folder, as well as the returned BufferEnd, which tells whether the folder is finished
 * or its next cluster is wanted. A table runs single entries through it; the later tests use
 * BufferFixture for whole buffers, long names that cross clusters, deleted folders and found
 * drives. The context and the longName string live on between calls, so a folder of several
 * clusters is parsed by refilling the buffer and calling again with the same two.
 */
#include "engine/fat/directory_buffer.h"

#include <gtest/gtest.h>

#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"
#include "support/case_name.h"
#include "support/fat_builder.h"

namespace rekovo {
namespace {

using test::DirEntry;

// Expected node fields. In flags, 1 means the item exists and 2 that it is a folder, so 3 is an
// existing folder and 0 a deleted file.
struct Listed {
    const char16_t* name;
    uint8_t flags;
    uint32_t key;
    uint64_t size;
};

// When listed is false the test returns before it looks at expected, so those rows just fill it
// with zeros.
struct EntryCase {
    const char* name;
    VolumeKind kind;
    DirEntry entry;
    const char16_t* longName;  // written before the entry when not empty
    bool listed;
    Listed expected;
};

class ShortEntries : public testing::TestWithParam<EntryCase> {};

// The single entry sits in a zeroed 512-byte buffer, so the slot after it starts with 0 and ends
// the folder. That is why FolderEnded is expected for listed and skipped entries alike.
TEST_P(ShortEntries, BecomeNodesOrAreSkipped) {
    const EntryCase& c = GetParam();
    RecoveryContext ctx;
    ctx.volume.kind = c.kind;
    ctx.volume.clusterCount = 1000;
    // The second argument becomes the root's key: 2 on FAT32, 1 on FAT16. Entries parsed from the
    // root's buffer must carry it as their parentKey.
    CreateFixedNodes(ctx, c.kind == VolumeKind::Fat32 ? 2 : 1);
    std::vector<uint8_t> buffer(512, 0);
    test::WriteNamedEntry(buffer.data(), c.longName, c.entry);
    std::u16string longName;
    EXPECT_EQ(ParseDirectoryBuffer(ctx, buffer, ctx.rootItem, WalkMode::Mounted, longName),
              BufferEnd::FolderEnded);
    // New nodes go in front of the fixed "Lost" folder, so finding "Lost" first means that the
    // entry was skipped.
    ItemNode* first = ctx.rootItem->firstChild;
    if (!c.listed) {
        EXPECT_EQ(first->name, u"Lost");
        return;
    }
    // Stops here if nothing was listed; the checks below would otherwise compare the fields of
    // "Lost".
    ASSERT_NE(first->name, u"Lost");
    EXPECT_EQ(first->name, c.expected.name);
    EXPECT_EQ(first->flags, c.expected.flags);
    EXPECT_EQ(first->key, c.expected.key);
    EXPECT_EQ(first->size, c.expected.size);
    EXPECT_EQ(first->parentKey, ctx.rootItem->key);
    // No case sets a different date, so one constant serves them all.
    EXPECT_EQ(first->creationDate, test::kTestDate);
}

// A deleted short name has lost its first character to the 0xE5 mark and gets an X in its place,
// while a long name survives whole. Folders get size 0 even if the entry says 777. With 1000
// clusters the last valid one is 1001, so 1002 is skipped; cluster 2 is skipped on FAT32, where it
// is the root's own key, but listed on FAT16. "\xE5" and "BC" are separate literals because B and
// C are hex digits and would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortEntries,
    testing::Values(EntryCase{"ExistingFile",
                              VolumeKind::Fat16,
                              {"REPORT  DOC", 0x20, 10, 1234},
                              u"",
                              true,
                              {u"REPORT.DOC", 1, 10, 1234}},
                    EntryCase{"DeletedShortName",
                              VolumeKind::Fat16,
                              {"\xE5"
                               "BC     TXT",
                               0x20, 12, 99},
                              u"",
                              true,
                              {u"XBC.TXT", 0, 12, 99}},
                    EntryCase{"DeletedLongName",
                              VolumeKind::Fat16,
                              {"\xE5"
                               "ONGNA~1TXT",
                               0x20, 12, 99},
                              u"Long name of a deleted file.txt",
                              true,
                              {u"Long name of a deleted file.txt", 0, 12, 99}},
                    // A space at the end of a piece inside the name is part of the name.
                    EntryCase{"SpaceAtPieceBoundary",
                              VolumeKind::Fat16,
                              {"ANNUAL~1DOC", 0x20, 12, 99},
                              u"Annual repor t 2004.doc",
                              true,
                              {u"Annual repor t 2004.doc", 1, 12, 99}},
                    EntryCase{"LowerCaseFlagsNotApplied",
                              VolumeKind::Fat16,
                              {"README  TXT", 0x20, 14, 5, test::kTestDate, 0x18},
                              u"",
                              true,
                              {u"README.TXT", 1, 14, 5}},
                    EntryCase{"NoExtension",
                              VolumeKind::Fat16,
                              {"MAKEFILE   ", 0x20, 14, 5},
                              u"",
                              true,
                              {u"MAKEFILE", 1, 14, 5}},
                    EntryCase{"BlankBaseName",
                              VolumeKind::Fat16,
                              {"        TXT", 0x20, 14, 5},
                              u"",
                              true,
                              {u".TXT", 1, 14, 5}},
                    EntryCase{"OemBytesThroughCp437",
                              VolumeKind::Fat16,
                              {"CAF\x82    TXT", 0x20, 14, 5},
                              u"",
                              true,
                              {u"CAF\u00E9.TXT", 1, 14, 5}},
                    EntryCase{"Folder",
                              VolumeKind::Fat32,
                              {"DOCS       ", 0x10, 30, 777},
                              u"",
                              true,
                              {u"DOCS", 3, 30, 0}},
                    EntryCase{"DeletedFolder",
                              VolumeKind::Fat32,
                              {"\xE5OCS       ", 0x10, 30, 0},
                              u"",
                              true,
                              {u"XOCS", 2, 30, 0}},
                    EntryCase{"ZeroLengthFile",
                              VolumeKind::Fat16,
                              {"EMPTY   TXT", 0x20, 0, 0},
                              u"",
                              false,
                              {u"", 0, 0, 0}},
                    EntryCase{"Fat32ClusterTwo",
                              VolumeKind::Fat32,
                              {"ROOTY   TXT", 0x20, 2, 10},
                              u"",
                              false,
                              {u"", 0, 0, 0}},
                    EntryCase{"Fat16ClusterTwoIsListed",
                              VolumeKind::Fat16,
                              {"FIRST   TXT", 0x20, 2, 10},
                              u"",
                              true,
                              {u"FIRST.TXT", 1, 2, 10}},
                    // Clusters run from 2 to clusterCount + 1.
                    EntryCase{"LastCluster",
                              VolumeKind::Fat32,
                              {"LAST    TXT", 0x20, 1001, 10},
                              u"",
                              true,
                              {u"LAST.TXT", 1, 1001, 10}},
                    EntryCase{"ClusterBeyondVolume",
                              VolumeKind::Fat16,
                              {"FAR     TXT", 0x20, 1002, 10},
                              u"",
                              false,
                              {u"", 0, 0, 0}},
                    // A plain file without the archive bit.
                    EntryCase{"AttributeZero",
                              VolumeKind::Fat16,
                              {"PLAIN   TXT", 0x00, 20, 10},
                              u"",
                              true,
                              {u"PLAIN.TXT", 1, 20, 10}},
                    // A first byte 0x05 stands for 0xE5, which code page 437 reads as sigma.
                    EntryCase{"EscapedFirstByte",
                              VolumeKind::Fat16,
                              {"\x05"
                               "LD     TXT",
                               0x20, 20, 10},
                              u"",
                              true,
                              {u"\u03C3LD.TXT", 1, 20, 10}},
                    EntryCase{"CaseByte0x20",
                              VolumeKind::Fat16,
                              {"ODD        ", 0x10, 20, 0, test::kTestDate, 0x20},
                              u"",
                              false,
                              {u"", 0, 0, 0}}),
    test::CaseName());

// The dot entries and the 8.3 name are read through the field reader: a
// buffer that ends inside them names nothing.
TEST(ShortEntryName, FewerThanElevenBytesNameNothing) {
    // The 8.3 name fills bytes 0 to 10, so 11 bytes are enough even without the attribute byte
    // that follows; with 10 the extension is cut short and the result is empty, not a partial
    // name.
    std::vector<uint8_t> entry(kDirEntryBytes, 0);
    test::WriteEntry(entry.data(), {"README  TXT", 0x20, 20, 10});
    EXPECT_EQ(ShortEntryName(entry), u"README.TXT");
    EXPECT_EQ(ShortEntryName(std::span(entry).first(11)), u"README.TXT");
    EXPECT_EQ(ShortEntryName(std::span(entry).first(10)), u"");
}

// The two entries take 64 bytes. With 63 the second lacks its last byte, and with 32 it is missing
// altogether; both must give false rather than a read past the end of the span.
TEST(IsFolderStart, NeedsBothDotEntriesWhole) {
    std::vector<uint8_t> buffer(2 * kDirEntryBytes, 0);
    test::WriteEntry(buffer.data(), {".          ", 0x10, 5, 0});
    test::WriteEntry(buffer.data() + kDirEntryBytes, {"..         ", 0x10, 0, 0});
    EXPECT_TRUE(IsFolderStart(buffer));
    EXPECT_FALSE(IsFolderStart(std::span(buffer).first(2 * kDirEntryBytes - 1)));
    EXPECT_FALSE(IsFolderStart(std::span(buffer).first(kDirEntryBytes)));
}

// One FAT16 folder walk with the root under key 1 and valid clusters 2 to 1001. The buffer starts
// as zeros, so a test that fills just some slots gets its end mark for free.
struct BufferFixture {
    RecoveryContext ctx;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(512, 0);
    BufferFixture() {
        ctx.volume.kind = VolumeKind::Fat16;
        ctx.volume.clusterCount = 1000;
        CreateFixedNodes(ctx, 1);
    }
    // Copies the names in sibling order. Parsed entries are put at the front, so the newest comes
    // first and "Lost" stays last.
    std::vector<std::u16string> rootNames() const {
        std::vector<std::u16string> names;
        for (ItemNode* n = ctx.rootItem->firstChild; n; n = n->nextSibling)
            names.emplace_back(n->name);
        return names;
    }
    std::u16string longName;  // kept across the buffers of one folder
    // Reads whatever the buffer holds at the time of the call. To go on with the same folder,
    // refill the buffer and call again on the same fixture, so that pieces collected in longName
    // are still there.
    BufferEnd parse(ItemNode* folder, WalkMode mode = WalkMode::Mounted) {
        return ParseDirectoryBuffer(ctx, buffer, folder, mode, longName);
    }
};

TEST(ParseDirectoryBuffer, VolumeLabelFirstIsSkippedAndEndMarkEnds) {
    BufferFixture f;
    test::WriteEntry(&f.buffer[0], {"MY VOLUME  ", 0x08, 0, 0});
    test::WriteEntry(&f.buffer[32], {"A       TXT", 0x20, 5, 1});
    // Byte 0 = 0 at offset 64 ends the folder; what follows is never read.
    test::WriteEntry(&f.buffer[96], {"B       TXT", 0x20, 6, 1});
    EXPECT_EQ(f.parse(f.ctx.rootItem), BufferEnd::FolderEnded);
    EXPECT_EQ(f.rootNames(), (std::vector<std::u16string>{u"A.TXT", u"Lost"}));
}

// 0x18 sets the volume label and folder bits together, which no real entry does. Unlike an entry
// that is merely skipped, it stops the parse: C.TXT after it is well formed and still not listed.
TEST(ParseDirectoryBuffer, ImpossibleAttributeEndsTheFolder) {
    BufferFixture f;
    test::WriteEntry(&f.buffer[0], {"A       TXT", 0x20, 5, 1});
    test::WriteEntry(&f.buffer[32], {"GARBAGE    ", 0x18, 6, 1});
    test::WriteEntry(&f.buffer[64], {"C       TXT", 0x20, 7, 1});
    EXPECT_EQ(f.parse(f.ctx.rootItem), BufferEnd::FolderEnded);
    EXPECT_EQ(f.rootNames(), (std::vector<std::u16string>{u"A.TXT", u"Lost"}));
}

// 16 entries of 32 bytes fill the 512 bytes and leave no room for an end mark, so the folder may
// go on. The entries are identical, yet each gets a node of its own: 16 and "Lost" make 17.
TEST(ParseDirectoryBuffer, UsedUpBufferAsksForTheNextCluster) {
    BufferFixture f;
    for (size_t i = 0; i < 16; ++i)
        test::WriteEntry(&f.buffer[32 * i], {"F       TXT", 0x20, 5, 1});
    EXPECT_EQ(f.parse(f.ctx.rootItem), BufferEnd::NextCluster);
    EXPECT_EQ(f.rootNames().size(), 17u);
}

// A name's pieces end one cluster and its short entry (or more pieces) start
// the next: the name comes back whole, in both modes.
TEST(ParseDirectoryBuffer, LongNameAcrossClusterBoundary) {
    // 39 units fill three pieces of 13 exactly, so the name has to end correctly without a
    // terminator in its last piece.
    const std::u16string name = u"A long name split over two clusters.txt";  // 3 pieces
    for (WalkMode mode : {WalkMode::Mounted, WalkMode::FoundDrive}) {
        for (size_t piecesBefore = 1; piecesBefore <= 3; ++piecesBefore) {
            BufferFixture f;
            std::vector<uint8_t> both(1024, 0);
            // Places the boundary after the given number of pieces. With 1 the name starts at byte
            // 480 and two pieces and the short entry fall into the next cluster; with 3 it starts
            // at 416 and the short entry alone does.
            const size_t start = 512 - 32 * piecesBefore;
            // The filler entries are deleted and have cluster 0 and size 0, so they add no nodes.
            // Zeroed slots would not do: the first would end the folder before the name is
            // reached.
            for (size_t o = 0; o < start; o += 32)
                test::WriteEntry(&both[o], {"\xE5"
                                            "       TXT",
                                            0x20, 0, 0});
            test::WriteNamedEntry(&both[start], name, {"ALONGN~1TXT", 0x20, 9, 3});
            f.buffer.assign(both.begin(), both.begin() + 512);
            EXPECT_EQ(f.parse(f.ctx.rootItem, mode), BufferEnd::NextCluster);
            // The second cluster goes through the same fixture, whose longName holds the pieces
            // gathered so far.
            f.buffer.assign(both.begin() + 512, both.end());
            EXPECT_EQ(f.parse(f.ctx.rootItem, mode), BufferEnd::FolderEnded);
            EXPECT_EQ(f.rootNames(), (std::vector<std::u16string>{name, u"Lost"}))
                << (mode == WalkMode::Mounted ? "mounted" : "found drive")
                << ", pieces before the boundary " << piecesBefore;
        }
    }
}

// Pieces that no short entry follows name nothing.
TEST(ParseDirectoryBuffer, LongNameWithoutShortEntryIsDropped) {
    // 14 filler entries push the two pieces into the last slots, at 448 and 480, so the buffer
    // runs out just when a short entry is due.
    BufferFixture f;
    for (size_t i = 0; i < 14; ++i)
        test::WriteEntry(&f.buffer[32 * i], {"\xE5"
                                             "       TXT",
                                             0x20, 0, 0});
    // Pieces are stored last one first: 0x42 is number 2 with the 0x40 bit that marks the end of
    // the name, and 0x01 after it holds the first 13 units.
    test::WriteLongEntry(&f.buffer[448], 0x42, u"tail");
    test::WriteLongEntry(&f.buffer[480], 0x01, u"abcdefghijklm");
    EXPECT_EQ(f.parse(f.ctx.rootItem), BufferEnd::NextCluster);
    f.buffer.assign(512, 0);  // the next cluster starts with the end mark
    EXPECT_EQ(f.parse(f.ctx.rootItem), BufferEnd::FolderEnded);
    EXPECT_EQ(f.rootNames(), std::vector<std::u16string>{u"Lost"});
}

// A skipped short entry takes its pieces with it: they do not name the next.
TEST(ParseDirectoryBuffer, SkippedEntryDropsItsLongName) {
    // The 19-unit name takes two pieces and a short entry, so slots is 3 and NEXT.TXT goes to byte
    // 96. The first file is skipped for its cluster 0 and size 0; if its pieces were kept, the
    // second would be listed as "Empty file name.txt".
    BufferFixture f;
    size_t slots =
        test::WriteNamedEntry(&f.buffer[0], u"Empty file name.txt", {"EMPTYF~1TXT", 0x20, 0, 0});
    test::WriteEntry(&f.buffer[32 * slots], {"NEXT    TXT", 0x20, 9, 3});
    EXPECT_EQ(f.parse(f.ctx.rootItem), BufferEnd::FolderEnded);
    EXPECT_EQ(f.rootNames(), (std::vector<std::u16string>{u"NEXT.TXT", u"Lost"}));
}

TEST(ParseDirectoryBuffer, OverlongLongNameRunIsCutTo255Units) {
    BufferFixture f;
    f.buffer.assign(32 * 40, 0);
    std::u16string name(300, u'n');
    name.replace(name.size() - 4, 4, u".txt");
    size_t slots = test::WriteNamedEntry(f.buffer.data(), name, {"LONG~1  TXT", 0x20, 9, 3});
    // 300 units need 24 pieces of 13, and the short entry makes 25 slots. The buffer has 40, so
    // zeroed slots remain to end the folder.
    ASSERT_EQ(slots, 25u);
    EXPECT_EQ(f.parse(f.ctx.rootItem), BufferEnd::FolderEnded);
    const ItemNode* file = f.ctx.rootItem->firstChild;
    EXPECT_EQ(file->name.size(), MAX_NAME_UNITS);
    // The cut must spare the extension: keeping simply the first 255 units would leave nothing but
    // n's.
    EXPECT_TRUE(file->name.view().ends_with(u".txt"));
}

// The entry itself carries no deletion mark, as its first byte is a plain I, so the 0 in the
// child's flags comes from the folder. The buffer starts with a file and not with dot entries, and
// the child is still listed.
TEST(ParseDirectoryBuffer, FilesInDeletedFolderAreDeleted) {
    BufferFixture f;
    ItemNode* folder = f.ctx.itemTree.newNode();
    folder->key = 40;
    folder->parentKey = 1;
    folder->flags = ITEM_FOLDER;  // deleted
    test::WriteEntry(&f.buffer[0], {"INSIDE  TXT", 0x20, 41, 10});
    f.parse(folder);
    // Must stop the test when it fails, because the next line dereferences the child.
    ASSERT_NE(folder->firstChild, nullptr);
    EXPECT_EQ(folder->firstChild->flags, 0);
}

// A deleted folder's cluster may belong to something else now: it is read
// only when its own "." and ".." name it. An existing folder's clusters are
// its own, so damaged dot entries do not hide what it holds.
TEST(ParseDirectoryBuffer, MountedDeletedFolderMustMatchItsOwnDotEntries) {
    // The date under test goes into the ".." entry; the "." entry keeps the folder's own date
    // throughout. In each row at most one value differs from what folder 40 under root 1 should
    // have, so a failure points to a single comparison.
    struct Case {
        uint32_t self, parent;
        uint16_t date;
        bool readWhenDeleted;
    } cases[] = {
        {40, 0, test::kTestDate, true},       // ".." of 0 means the root (key 1)
        {41, 0, test::kTestDate, false},      // cluster reused by another folder
        {40, 7, test::kTestDate, false},      // another parent
        {40, 40, test::kTestDate, false},     // ".." names the folder itself
        {40, 0, test::kTestDate + 1, false},  // another date
    };
    for (const Case& c : cases) {
        // Runs each row for a deleted and for an existing folder. Row {41, 0} shows the
        // difference: the deleted folder gets no child, while the existing one still lists
        // CHILD.TXT.
        for (bool present : {false, true}) {
            BufferFixture f;
            ItemNode* folder = f.ctx.itemTree.newNode();
            folder->key = 40;
            folder->parentKey = 1;
            folder->flags = ITEM_FOLDER | (present ? ITEM_PRESENT : 0);
            folder->creationDate = test::kTestDate;
            test::WriteEntry(&f.buffer[0], {".          ", 0x10, c.self, 0, test::kTestDate});
            test::WriteEntry(&f.buffer[32], {"..         ", 0x10, c.parent, 0, c.date});
            test::WriteEntry(&f.buffer[64], {"CHILD   TXT", 0x20, 50, 10});
            const bool read = present || c.readWhenDeleted;
            // A refused folder also reports FolderEnded, so the result alone does not tell whether
            // it was read; the child and the index do.
            EXPECT_EQ(f.parse(folder), BufferEnd::FolderEnded);
            EXPECT_EQ(folder->firstChild != nullptr, read)
                << c.self << " " << c.parent << " " << present;
            // The folder was not put into itemIndex by the test, so a count of 1 shows that the
            // parse registered it. A refused folder must stay out of the index.
            EXPECT_EQ(f.ctx.itemIndex.count(40), read ? 1u : 0u);
        }
    }
}

// In FoundDrive mode a folder entry gives its name to a node already known under that cluster and
// creates none. Entry 60 finds the node and renames it from "#60"; entry 61 has no node and is
// left out; the file entry 62 is added as usual.
TEST(ParseDirectoryBuffer, FoundDriveEntriesNameExistingSubfolders) {
    BufferFixture f;
    ItemNode* sub = f.ctx.itemTree.newNode();
    sub->key = 60;
    sub->parentKey = 1;
    sub->flags = ITEM_FOLDER;
    sub->creationDate = test::kTestDate;
    sub->name = f.ctx.itemTree.names().keep(u"#60");
    FindOrInsertFolder(f.ctx, sub);  // as the data-area search leaves it
    // Puts the folder under the root before the parse, ahead of "Lost", where the entry should
    // find it and leave it.
    PrependChild(f.ctx.rootItem, sub);
    // 11 units fit into one piece, so the name and its short entry take 64 bytes and the next
    // entry starts at 64.
    test::WriteNamedEntry(&f.buffer[0], u"My Pictures", {"MYPICT~1   ", 0x10, 60, 0});
    test::WriteEntry(&f.buffer[64], {"OTHER      ", 0x10, 61, 0});  // not found by the search
    test::WriteEntry(&f.buffer[96], {"NOTE    TXT", 0x20, 62, 8});
    f.parse(f.ctx.rootItem, WalkMode::FoundDrive);
    // NOTE.TXT was added last and stands first. "My Pictures" appears once, so the node was
    // renamed in place, not doubled.
    EXPECT_EQ(f.rootNames(), (std::vector<std::u16string>{u"NOTE.TXT", u"My Pictures", u"Lost"}));
    // The node started as a deleted folder; an entry without the deletion mark that names it turns
    // it into an existing one.
    EXPECT_EQ(sub->flags, ITEM_FOLDER | ITEM_PRESENT);
}

}  // namespace
}  // namespace rekovo
