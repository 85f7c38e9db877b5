/*
 * Feeds ParseEntry directory entry sets made by a builder and checks which of its four answers
 * comes back: an item, an entry that is no item, the end of the folder, or damage. Whole sets, in
 * use or deleted, must give back their fields. Damaged sets are made either by changing the
 * builder's fields or by patching the finished bytes.
 */
#include "engine/exfat/exfat_entry_set.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/case_name.h"
#include "support/exfat_builder.h"

namespace rekovo {
namespace {

// 8000 clusters of 4096 bytes: valid cluster numbers run from 2 to 8001, and no content can be
// longer than 32768000 bytes.
const ExfatBounds kBounds{8000, 4096};

TEST(ExfatEntrySet, InUseSetIsAnItem) {
    test::ExfatSetFields f;
    // A name entry holds 15 units, so this name is spread over four of them and has to be joined
    // again.
    f.name = u"Résumé – a name of more than fifteen units.txt";
    f.noFatChain = false;
    f.validDataLength = 3000;
    const std::vector<uint8_t> bytes = test::ExfatEntrySetBytes(f);
    const ParsedEntry e = ParseEntry(bytes, 0, kBounds);
    ASSERT_EQ(e.kind, EntryKind::Item);
    EXPECT_EQ(e.entries, bytes.size() / 32);
    EXPECT_EQ(e.set.name, f.name);
    EXPECT_TRUE(e.set.inUse);
    EXPECT_FALSE(e.set.isFolder);
    EXPECT_FALSE(e.set.noFatChain);
    EXPECT_EQ(e.set.firstCluster, 10u);
    EXPECT_EQ(e.set.dataLength, 5000u);
    EXPECT_EQ(e.set.validDataLength, 3000u);
    // The date is packed as years since 1980, month and day: 44, 5 and 17 stand for 17 May 2024.
    EXPECT_EQ(e.set.createdDate, (44 << 9) | (5 << 5) | 17);
}

// Deleting clears the in-use bit of every entry and leaves the checksum as
// it was: the name is still whole.
TEST(ExfatEntrySet, DeletedSetIsADeletedItemWithItsWholeName) {
    test::ExfatSetFields f;
    // The longest name exFAT allows: 255 units fill 17 name entries, which with the stream
    // extension make 18 secondaries, the most a set can have.
    f.name = std::u16string(255, u'n');
    f.inUse = false;
    f.folder = true;
    const ParsedEntry e = ParseEntry(test::ExfatEntrySetBytes(f), 0, kBounds);
    ASSERT_EQ(e.kind, EntryKind::Item);
    EXPECT_FALSE(e.set.inUse);
    EXPECT_TRUE(e.set.isFolder);
    EXPECT_EQ(e.set.name.size(), 255u);
}

TEST(ExfatEntrySet, OtherEntriesAreNoItems) {
    std::vector<uint8_t> bytes(32 * 4, 0);
    bytes[0] = 0x83;   // volume label
    bytes[32] = 0x81;  // allocation bitmap
    bytes[64] = 0x82;  // up-case table
    EXPECT_EQ(ParseEntry(bytes, 0, kBounds).kind, EntryKind::NotAnItem);
    EXPECT_EQ(ParseEntry(bytes, 32, kBounds).kind, EntryKind::NotAnItem);
    EXPECT_EQ(ParseEntry(bytes, 64, kBounds).kind, EntryKind::NotAnItem);
    // Offset 96 holds a zero type byte, which ends the folder. Offset 128 is the end of the buffer
    // and must give the same answer without a read.
    EXPECT_EQ(ParseEntry(bytes, 96, kBounds).kind, EntryKind::EndOfFolder);
    EXPECT_EQ(ParseEntry(bytes, 128, kBounds).kind, EntryKind::EndOfFolder);
}

// One way to damage a set: fields runs before the set is built, bytes on the finished set. Either
// may be null.
struct DamagedCase {
    const char* name;
    std::function<void(test::ExfatSetFields&)> fields;
    std::function<void(std::vector<uint8_t>&)> bytes;
};

class DamagedSets : public testing::TestWithParam<DamagedCase> {};

// Every damaged set is skipped one entry at a time: nothing past the set is
// read, and the walk goes on at the next entry.
TEST_P(DamagedSets, AreSkipped) {
    test::ExfatSetFields f;
    // Takes two name entries, so the set has four entries: the file at byte 0, the stream
    // extension at 32 and the names at 64 and 96. The patches below count on these offsets.
    f.name = u"a name of twenty units";
    if (GetParam().fields) GetParam().fields(f);
    std::vector<uint8_t> bytes = test::ExfatEntrySetBytes(f);
    if (GetParam().bytes) GetParam().bytes(bytes);
    const ParsedEntry e = ParseEntry(bytes, 0, kBounds);
    EXPECT_EQ(e.kind, EntryKind::Damaged);
    EXPECT_EQ(e.entries, 1u);
}

// The limits are passed by one: a length one byte over 8000 clusters, and first cluster 8002 where
// 8001 is the last. A set has 2 to 18 secondaries; for 19 the buffer is grown to 20 entries, so
// that the claim does not also run past its end. In MixedStates, 0x05 is the file entry's type
// 0x85 without its in-use bit, 0x80.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSets,
    testing::Values(
        DamagedCase{"BadChecksum", nullptr, [](auto& b) { b[2] ^= 1; }},
        DamagedCase{"NameByteChanged", nullptr, [](auto& b) { b[70] ^= 0x20; }},
        DamagedCase{"NameLongerThanTheSet", [](auto& f) { f.extraNameEntries = -1; }, nullptr},
        DamagedCase{"NameLengthZero", [](auto& f) { f.name.clear(); f.extraNameEntries = 1; }, nullptr},
        DamagedCase{"LengthPastTheVolume", [](auto& f) { f.dataLength = 8000ull * 4096 + 1; }, nullptr},
        DamagedCase{"FirstClusterPastTheVolume", [](auto& f) { f.firstCluster = 8002; }, nullptr},
        DamagedCase{"FirstCluster1", [](auto& f) { f.firstCluster = 1; }, nullptr},
        DamagedCase{"ContentWithoutCluster", [](auto& f) { f.firstCluster = 0; }, nullptr},
        // The set claims more entries than the buffer holds.
        DamagedCase{"SetPastTheFolderEnd", nullptr, [](auto& b) { b.resize(b.size() - 32); }},
        DamagedCase{"OneSecondaryOnly", nullptr, [](auto& b) { b[1] = 1; }},
        DamagedCase{"NineteenSecondaries", nullptr, [](auto& b) { b[1] = 19; b.resize(20 * 32); }},
        DamagedCase{"NoStreamExtension", nullptr, [](auto& b) { b[32] = 0xC1; }},
        DamagedCase{"NameEntryMissing", nullptr, [](auto& b) { b[64] = 0xA0; }},
        // A deleted file entry whose secondaries are in use (reused slots).
        DamagedCase{"MixedStates", nullptr, [](auto& b) { b[0] = 0x05; }}),
    test::CaseName());

// A valid length of 9000 in a file of 5000 bytes is no damage: the set is kept and the value cut
// to 5000.
TEST(ExfatEntrySet, ValidLengthPastTheLengthIsCut) {
    test::ExfatSetFields f;
    f.validDataLength = 9000;
    const ParsedEntry e = ParseEntry(test::ExfatEntrySetBytes(f), 0, kBounds);
    ASSERT_EQ(e.kind, EntryKind::Item);
    EXPECT_EQ(e.set.validDataLength, 5000u);
}

// First cluster 0 is refused only when there is content, as in ContentWithoutCluster above.
TEST(ExfatEntrySet, EmptyFileNeedsNoCluster) {
    test::ExfatSetFields f;
    f.firstCluster = 0;
    f.dataLength = f.validDataLength = 0;
    EXPECT_EQ(ParseEntry(test::ExfatEntrySetBytes(f), 0, kBounds).kind, EntryKind::Item);
}

}  // namespace
}  // namespace rekovo
