/*
 * Checks the readers that turn raw NTFS bytes into usable structures: file record validation, run
 * list decoding, the mapping of record numbers to sectors, loading of the $MFT's own runs, and
 * attribute lists. The table-driven cases build or patch bytes in memory, while the loading tests
 * write records and clusters to a NtfsTestVolume and call the engine through its context. The
 * layers lean on each other: validation also repairs a record's sector ends in place, attribute
 * lists lead to extension records, and their run lists together tell where the $MFT lies. Expected
 * counts follow from the sector, cluster and record sizes of each volume.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "engine/ntfs/attribute_list.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/ntfs/run_list.h"
#include "support/case_name.h"
#include "support/ntfs_builders.h"

namespace rekovo {
namespace {

using test::Bytes;
using test::RecordBuilder;

// The attributes are added in ascending type order, 0x10, 0x30, 0x80, as NTFS keeps them. The
// first one starts at 0x38, which the patches of the attribute header below rely on.
test::RecordBuilder PlainFile() {
    RecordBuilder b;
    b.standardInfo(0, 0).fileName(5, u"a.txt").residentData(Bytes(40, 'x'));
    return b;
}

// Writes little-endian, as NTFS stores its numbers. There is no bounds check, so offset + 1 must
// lie inside the buffer.
void Put16(Bytes& b, size_t offset, uint16_t value) {
    b[offset] = static_cast<uint8_t>(value);
    b[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// The record is built by a function, so the work happens when the test runs and not while the
// table is set up.
struct ValidateCase {
    const char* name;
    std::function<Bytes()> build;
    bool accepted;
};

class ValidateRecord : public testing::TestWithParam<ValidateCase> {};

// The record is a local copy because validation writes to the buffer it is given.
TEST_P(ValidateRecord, AcceptsOnlySoundRecords) {
    Bytes r = GetParam().build();
    EXPECT_EQ(ValidateFileRecord(r), GetParam().accepted);
}

// Takes the record by value, so a case can damage a freshly built record in one expression.
// Patches are applied after build() and are therefore not covered by the fix-ups.
Bytes Patched(Bytes r, size_t offset, uint16_t value) {
    Put16(r, offset, value);
    return r;
}

// The header patches hit the update sequence array's offset (4) and count (6), the first
// attribute's offset (0x14), the bytes in use (0x18) and the allocated size (0x1C). A 1024-byte
// record with a fix-up every 512 bytes needs a count of 1 + 2 = 3, so 4 is refused. At 0x38 + 4
// lies the first attribute's length: 0 would keep a walk from advancing, and 0x61 is no multiple
// of 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateRecord,
    testing::Values(
        ValidateCase{"Sound", [] { return PlainFile().build(); }, true},
        ValidateCase{
            "OlderFormat",
            [] {
                return RecordBuilder(1024, 512, 0x2A).standardInfo(0, 0).fileName(5, u"a").build();
            },
            true},
        // mkntfs on a 4 KiB-sector device: 4 KiB records, fix-ups every 512
        // bytes (count 9), not every sector (count 2).
        ValidateCase{"FourKiBRecordFixedUpEvery512Bytes",
                     [] {
                         return RecordBuilder(4096, 512)
                             .standardInfo(0, 0)
                             .fileName(5, u"a")
                             .residentData(Bytes(3000, 1))
                             .build();
                     },
                     true},
        ValidateCase{
            "FourKiBRecordFixedUpPerFourKiBSector",
            [] { return RecordBuilder(4096, 4096).standardInfo(0, 0).fileName(5, u"a").build(); },
            false},
        // Fewer bytes than a record header are no record.
        ValidateCase{"SignatureOnly",
                     [] {
                         return Bytes{'F', 'I', 'L', 'E'};
                     },
                     false},
        ValidateCase{"HeaderCutShort",
                     [] {
                         Bytes r = PlainFile().build();
                         r.resize(0x3F);
                         return r;
                     },
                     false},
        ValidateCase{"Empty", [] { return Bytes{}; }, false},
        ValidateCase{"BadSignature", [] { return Patched(PlainFile().build(), 0, 0x4142); }, false},
        ValidateCase{"UsaOffsetOdd", [] { return Patched(PlainFile().build(), 4, 0x28); }, false},
        ValidateCase{"UsaCountWrong", [] { return Patched(PlainFile().build(), 6, 4); }, false},
        ValidateCase{"FirstAttributeMisplaced",
                     [] { return Patched(PlainFile().build(), 0x14, 0x40); }, false},
        ValidateCase{"AllocatedNotRecordSize",
                     [] { return Patched(PlainFile().build(), 0x1C, 2048); }, false},
        ValidateCase{"InUseBeyondAllocated",
                     [] { return Patched(PlainFile().build(), 0x18, 1032); }, false},
        ValidateCase{
            "SecondSectorEndDamaged",
            [] {
                // The 1000 bytes of data carry the used part past offset 1022, so the end of the
                // second sector is checked and the changed bytes there no longer match the update
                // sequence number.
                return Patched(
                    RecordBuilder(2048).standardInfo(0, 0).residentData(Bytes(1000, 1)).build(),
                    1022, 0x1234);
            },
            false},
        ValidateCase{"SectorEndPastBytesInUseNotChecked",
                     [] {
                         // With 700 bytes of data the used part ends near offset 860, before the
                         // second sector's end at 1022, so the same damage as above must not cost
                         // the record.
                         return Patched(
                             RecordBuilder().standardInfo(0, 0).residentData(Bytes(700, 1)).build(),
                             1022, 0x1234);
                     },
                     true},
        ValidateCase{"OnlyEndMarker", [] { return RecordBuilder().build(); }, false},
        ValidateCase{
            "UnknownType",
            [] { return RecordBuilder().standardInfo(0, 0).raw(0x85, Bytes(8, 0)).build(); },
            false},
        ValidateCase{
            "NonResidentStandardInfo",
            [] { return RecordBuilder().raw(0x10, Bytes(0x30, 0), 1).fileName(5, u"a").build(); },
            false},
        ValidateCase{
            "ResidenceFlagTwo",
            [] { return RecordBuilder().standardInfo(0, 0).raw(0x30, Bytes(0x48, 0), 2).build(); },
            false},
        ValidateCase{"AttributeLengthZero",
                     [] { return Patched(PlainFile().build(), 0x38 + 4, 0); }, false},
        ValidateCase{"AttributeLengthOdd",
                     [] { return Patched(PlainFile().build(), 0x38 + 4, 0x61); }, false},
        ValidateCase{"ValueBeyondAttribute",
                     [] { return Patched(PlainFile().build(), 0x38 + 0x10, 0x200); }, false},
        ValidateCase{"OneAttributeNoEndMarker",
                     [] {
                         Bytes r = RecordBuilder().standardInfo(0, 0).build();
                         // The standard information attribute is 0x18 header bytes plus 0x30 value
                         // bytes, 0x48 in all. The used part then ends at 0x80, exactly where the
                         // attribute does.
                         Put16(r, 0x18,
                               static_cast<uint16_t>(
                                   0x38 + 0x48));  // the used part stops before the marker
                         return r;
                     },
                     false}),
    test::CaseName());

// Sector ends are compared and repaired one after the other, so a refusal can leave the buffer
// half repaired: 510 and 1022 hold data again, while 1534 keeps the damage. A caller that needs
// the raw bytes after a refusal must have kept a copy.
TEST(ValidateFileRecord, ThirdSectorMismatchRejectedAfterRepairingTheFirstTwo) {
    Bytes r = RecordBuilder(2048).standardInfo(0, 0).residentData(Bytes(1600, 0x11)).build();
    Put16(r, 3 * 512 - 2, 0x9999);
    Bytes expected = r;
    ASSERT_FALSE(ValidateFileRecord(r));
    EXPECT_EQ(r[510], 0x11);
    EXPECT_EQ(r[1022], 0x11);
    EXPECT_EQ(r[1534], 0x99);
}

// On disk the last two bytes of each 512-byte stride hold the update sequence number, and the
// bytes that belong there wait in the array in the header. Validation has to put them back, or
// file data crossing offset 510 would come out wrong.
TEST(ValidateFileRecord, RepairRestoresTheSectorEnds) {
    Bytes original = RecordBuilder().standardInfo(0, 0).residentData(Bytes(800, 0x5C)).build();
    Bytes r = original;
    EXPECT_EQ(r[510], 0x0B);  // protected by the update sequence number
    ASSERT_TRUE(ValidateFileRecord(r));
    EXPECT_EQ(r[510], 0x5C);
    EXPECT_EQ(r[511], 0x5C);
}

// The expected runs are written as length, first cluster and sparse length. A sparse run has only
// the last of these set, as in {0, 0, 8}.
struct RunCase {
    const char* name;
    Bytes bytes;
    RunList expected;
};

class DecodeRuns : public testing::TestWithParam<RunCase> {};

TEST_P(DecodeRuns, Decodes) {
    const RunCase& c = GetParam();
    RunList list;
    DecodeRunList(c.bytes, 0, list);
    ASSERT_EQ(list.size(), c.expected.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].length, c.expected[i].length) << i;
        EXPECT_EQ(list[i].lcn, c.expected[i].lcn) << i;
        EXPECT_EQ(list[i].sparseLength, c.expected[i].sparseLength) << i;
    }
}

// The low half of a header byte counts the length bytes, the high half the offset bytes. Offsets
// are signed and relative to the previous run: 0x21, 0x08, 0xF0, 0xFF is 8 clusters at 4096 - 16 =
// 4080. No offset bytes means a sparse run. A field wider than 8 bytes, a length or offset of all
// ones, or a run cut off by the buffer ends the decoding, and the runs before it stay in the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeRuns,
    testing::Values(
        RunCase{"TwoRunsBackwards",
                {0x31, 0x10, 0x00, 0x10, 0x00, 0x21, 0x08, 0xF0, 0xFF, 0x00},
                {{16, 4096, 0}, {8, 4080, 0}}},
        RunCase{"SparseRunThenRun", {0x01, 0x08, 0x11, 0x04, 0x20, 0x00}, {{0, 0, 8}, {4, 32, 0}}},
        // Past cluster 2^31 (8 TiB of 4 KiB clusters) offsets take 5 bytes and more.
        RunCase{"FiveByteOffset",
                {0x11, 0x02, 0x10, 0x51, 0x01, 1, 2, 3, 4, 5, 0x00},
                {{2, 16, 0}, {1, 16 + 0x0504030201ull, 0}}},
        RunCase{"EightByteOffsetBackwards",
                {0x81, 0x02, 0, 0, 0,    0,    0x01, 0,    0,    0,   0x81,
                 0x03, 0,    0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
                {{2, 1ull << 32, 0}, {3, 1ull << 31, 0}}},
        RunCase{"FiveByteLength", {0x15, 1, 2, 3, 4, 5, 0x10, 0x00}, {{0x0504030201ull, 16, 0}}},
        RunCase{
            "EightByteSparseLength", {0x08, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00}, {{0, 0, 1ull << 56}}},
        RunCase{"NineByteOffsetEnds",
                {0x11, 0x02, 0x10, 0x91, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x00},
                {{2, 16, 0}}},
        RunCase{"NineByteLengthEnds", {0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x00}, {}},
        RunCase{
            "EightByteAllOnesOffsetEnds",
            {0x11, 0x02, 0x10, 0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
            {{2, 16, 0}}},
        RunCase{"AllOnesLengthEnds", {0x11, 0x02, 0x10, 0x11, 0xFF, 0x05, 0x00}, {{2, 16, 0}}},
        RunCase{"AllOnesOffsetEnds", {0x11, 0x02, 0x10, 0x11, 0x03, 0xFF, 0x00}, {{2, 16, 0}}},
        RunCase{"CutOffByTheBuffer", {0x11, 0x02, 0x10, 0x32, 0x01}, {{2, 16, 0}}},
        RunCase{"NoTerminator", {0x11, 0x02, 0x10}, {{2, 16, 0}}},
        // The length field is whole, the offset field cut off after it.
        RunCase{"OffsetFieldCutOff", {0x11, 0x02, 0x10, 0x21, 0x04, 0x20}, {{2, 16, 0}}}),
    test::CaseName());

// Extents of one attribute are decoded into the same list one by one. The new run must land at 200
// and not at 99 + 200, since offsets are relative only within one run list.
TEST(DecodeRunList, AppendsToAnExistingList) {
    RunList list{{3, 99, 0}};
    Bytes b = test::RunListBytes({{5, 200}});
    DecodeRunList(b, 0, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].lcn, 200u);  // each call starts from cluster 0
}

// Clusters are one sector here and records two, so record n begins 2n sectors into the $MFT.
// Record 4 is at 100 + 8, record 5 skips the 10 sectors of the first run, and record 10 would need
// sector 20, just past both runs, which gives no value.
TEST(RecordSectorOf, RecordFiveStartsTheSecondRun) {
    test::NtfsTestVolume v(4096, 1, 16, 0);
    v.ctx.mftRunList = {{10, 100, 0}, {10, 500, 0}};
    EXPECT_EQ(RecordSectorOf(v.ctx, 0), 100u);
    EXPECT_EQ(RecordSectorOf(v.ctx, 4), 108u);
    EXPECT_EQ(RecordSectorOf(v.ctx, 5), 500u);
    EXPECT_EQ(RecordSectorOf(v.ctx, 9), 508u);
    EXPECT_EQ(RecordSectorOf(v.ctx, 10), std::nullopt);
}

// The $MFT's record 0 with its data in one attribute, or spread by an
// attribute list over extension records 16 and 17.
class LoadMft : public testing::Test {
protected:
    // Clusters of 8 sectors are 4096 bytes and hold 4 records of 1024 bytes, the factor 4 in the
    // record counts below. The $MFT starts at cluster 4.
    test::NtfsTestVolume v{40000, 8, 4, 64};
    void SetUp() override { v.ctx.mftRunList.clear(); }
};

// The runs given to RunListBytes are length and absolute cluster; it encodes the differences. 16 +
// 8 clusters match the last VCN of 23 and give 96 records.
TEST_F(LoadMft, OneDataAttribute) {
    RecordBuilder zero;
    zero.standardInfo(0, 0)
        .fileName(5, u"$MFT")
        .nonResidentData(test::RunListBytes({{16, 4}, {8, 100}}), 24 * 4096, 0, 23);
    v.putRecord(0, zero.build());
    ASSERT_TRUE(LoadMftRunList(v.ctx));
    ASSERT_EQ(v.ctx.mftRunList.size(), 2u);
    EXPECT_EQ(v.ctx.mftRunList[1].lcn, 100u);
    EXPECT_EQ(v.ctx.mftRecordCount, 24u * 4);
}

// Record 0 is never written here, so only the copy at the mirror's cluster can supply the runs.
TEST_F(LoadMft, MirrorWhenRecordZeroIsDamaged) {
    RecordBuilder zero;
    zero.standardInfo(0, 0)
        .fileName(5, u"$MFT")
        .nonResidentData(test::RunListBytes({{16, 4}}), 16 * 4096, 0, 15);
    v.putCluster(v.ctx.volume.mftMirrLcn, zero.build());
    ASSERT_TRUE(LoadMftRunList(v.ctx));
    EXPECT_EQ(v.ctx.mftRecordCount, 64u);
}

TEST_F(LoadMft, NeitherRecordNorMirrorFails) {
    EXPECT_FALSE(LoadMftRunList(v.ctx));
    EXPECT_TRUE(v.ctx.mftRunList.empty());
}

// Builds an extension record of record 0 that holds one piece of the $MFT's data. The id is read
// right after the data attribute is added, because lastId() speaks of the latest attribute and the
// attribute list entry has to name that one. The data size is given as 0, so the record count has
// to come from the clusters mapped.
Bytes MftExtent(uint32_t number, const Bytes& runs, uint64_t startVcn, uint64_t lastVcn,
                uint16_t& id) {
    RecordBuilder b;
    b.baseReference(0).recordNumber(number).raw(0x40, Bytes(16, 0));
    b.nonResidentData(runs, 0, startVcn, lastVcn);
    id = b.lastId();
    return b.build();
}

// Neither extent is in record 0, so the runs must be gathered through the list, in order of
// starting VCN: 0 to 7 from record 16, 8 to 11 from record 17. At 4 records per cluster both
// records lie in VCN 4, inside the first extent.
TEST_F(LoadMft, ExtentsInRecordsSixteenAndSeventeen) {
    uint16_t id16 = 0, id17 = 0;
    v.putRecord(16, MftExtent(16, test::RunListBytes({{8, 4}}), 0, 7, id16));
    v.putRecord(17, MftExtent(17, test::RunListBytes({{4, 900}}), 8, 11, id17));
    Bytes list = test::AttributeListBytes(
        {{0x10, 0}, {0x30, 0}, {0x80, 16, 0, id16}, {0x80, 17, 8, id17}, {0xB0, 0}});
    RecordBuilder zero;
    zero.standardInfo(0, 0).residentAttributeList(list).fileName(5, u"$MFT");
    v.putRecord(0, zero.build());
    ASSERT_TRUE(LoadMftRunList(v.ctx));
    ASSERT_EQ(v.ctx.mftRunList.size(), 2u);
    EXPECT_EQ(v.ctx.mftRunList[0].lcn, 4u);
    EXPECT_EQ(v.ctx.mftRunList[1].lcn, 900u);
    EXPECT_EQ(v.ctx.mftRecordCount, (8u + 4u) * 4);
}

// The second entry names a record far beyond the $MFT. It is passed over and loading still
// succeeds with the first extent's 8 clusters, 32 records.
TEST_F(LoadMft, NonResidentListAndAnExtentPastTheMft) {
    uint16_t id = 0;
    v.putRecord(16, MftExtent(16, test::RunListBytes({{8, 4}}), 0, 7, id));
    Bytes list = test::AttributeListBytes({{0x80, 16, 0, id}, {0x80, 0x7FFFFFFF, 8, id}});
    v.putCluster(3000, list);
    RecordBuilder zero;
    zero.standardInfo(0, 0).nonResidentAttributeList(test::RunListBytes({{1, 3000}}), list.size());
    v.putRecord(0, zero.build());
    ASSERT_TRUE(LoadMftRunList(v.ctx));
    ASSERT_EQ(v.ctx.mftRunList.size(), 1u);
    EXPECT_EQ(v.ctx.mftRecordCount, 32u);
}

// 200 sectors are 102400 bytes, which the cast to 16 bits cuts to 36864, so the two size fields
// disagree as well.
TEST_F(LoadMft, AbsurdRecordSizeRefused) {
    v.ctx.volume.sectorsPerMftRecord = 200;
    v.ctx.volume.mftRecordBytes = static_cast<uint16_t>(200 * 512);
    EXPECT_FALSE(LoadMftRunList(v.ctx));
}

// A failed read is reported to the user exactly once.
TEST_F(LoadMft, ReadErrorEndsWithoutRunList) {
    v.faults->failSector(v.recordLba(0), EACCES);
    EXPECT_FALSE(LoadMftRunList(v.ctx));
    EXPECT_EQ(v.ui.messages.size(), 1u);
}

// Type 0x85 ends the reading, so the entry for record 44 after it is not returned and three
// remain. The third is a data entry but carries the name "s", so it does not count as unnamed
// data.
TEST(AttributeList, ReadBothFormsAndStopAtUnknownType) {
    Bytes list = test::AttributeListBytes(
        {{0x10, 40}, {0x30, 41}, {0x80, 42, 0, 3, u"s"}, {0x85, 43}, {0x80, 44}});
    RecordBuilder b;
    b.standardInfo(0, 0).residentAttributeList(list).fileName(5, u"x");
    Bytes r = b.build();
    ASSERT_TRUE(ValidateFileRecord(r));
    EXPECT_TRUE(HasAttributeList(r.data(), r.size()));
    test::NtfsTestVolume v(4096, 1, 16, 0);
    std::vector<AttrListEntry> entries = ReadAttributeList(v.ctx, r.data(), r.size());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].recordNumber, 41u);
    EXPECT_EQ(entries[2].attributeId, 3u);
    EXPECT_FALSE(entries[2].isUnnamedData());

    v.putCluster(300, list);
    v.putCluster(301, Bytes(512, 0xEE));
    RecordBuilder nr;
    nr.standardInfo(0, 0).nonResidentAttributeList(test::RunListBytes({{2, 300}}), list.size());
    Bytes r2 = nr.build();
    EXPECT_EQ(ReadAttributeList(v.ctx, r2.data(), r2.size()).size(), 3u);
}

// Each entry takes 640 / 20 = 32 bytes: 16 fill cluster 300 and the last 4 lie in cluster 900. The
// reader has to join the two distant runs to reach record 100 + 19.
TEST(AttributeList, EntryCrossingAClusterBoundaryStaysWhole) {
    std::vector<test::ListEntry> many;
    for (uint32_t i = 0; i < 20; ++i) many.push_back({0x80, 100 + i, i});
    Bytes list = test::AttributeListBytes(many);  // 640 bytes over two 512-byte clusters
    test::NtfsTestVolume v(4096, 1, 16, 0);
    v.putCluster(300, Bytes(list.begin(), list.begin() + 512));
    v.putCluster(900, Bytes(list.begin() + 512, list.end()));
    RecordBuilder nr;
    nr.standardInfo(0, 0).nonResidentAttributeList(test::RunListBytes({{1, 300}, {1, 900}}),
                                                   list.size());
    Bytes r = nr.build();
    std::vector<AttrListEntry> entries = ReadAttributeList(v.ctx, r.data(), r.size());
    ASSERT_EQ(entries.size(), 20u);
    EXPECT_EQ(entries.back().recordNumber, 119u);
}

// With attributes in ascending type order, meeting 0x30 without having seen 0x20 settles that
// there is no list.
TEST(AttributeList, HasAttributeListStopsAtHigherTypes) {
    Bytes r = PlainFile().build();
    EXPECT_FALSE(HasAttributeList(r.data(), r.size()));
}

}  // namespace
}  // namespace rekovo
