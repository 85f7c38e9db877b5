/*
 * Checks that ExtractNtfsFile gives back the exact bytes of a file, from its record and clusters
 * on a volume built in memory. A test first puts the clusters and records in place, then calls
 * Extract, which points an item at the record and collects the output. No scan takes place, so the
 * size in the item is whatever the test passes. Besides the bytes, some tests look at the byte
 * counter of the context or at the device's log of reads, to see that no more was read than
 * needed.
 */
#include "engine/extract/ntfs_extract.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/extract/output_sink.h"
#include "support/ntfs_builders.h"

namespace rekovo {
namespace {

using test::Bytes;
using test::RecordBuilder;

// The same seed gives the same bytes. Noise makes a cluster that is misplaced, repeated or
// replaced by zeros show up in the comparison.
Bytes Random(size_t n, unsigned seed) {
    std::mt19937 r(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(r());
    return b;
}

// 4096-byte clusters, the $MFT at cluster 4.
class ExtractNtfs : public testing::Test {
protected:
    test::NtfsTestVolume v{65536, 8, 4, 64};
    ItemNode node;

    Bytes Extract(uint32_t record, uint64_t size, ExtractResult expected = ExtractResult::Written) {
        node.recordLba = v.recordLba(record);
        node.size = size;
        // Extraction counts its output here, so the counter starts from zero for each call; one
        // test extracts several times on the same volume.
        v.ctx.currentFileBytes = 0;
        BufferOutputSink sink;
        EXPECT_EQ(ExtractNtfsFile(v.ctx, node, sink), expected);
        return sink.bytes;
    }
    RecordBuilder File() {
        RecordBuilder b;
        b.standardInfo(0, 0).fileName(5, u"f");
        return b;
    }
};

TEST_F(ExtractNtfs, ResidentDataAsIs) {
    Bytes data = Random(300, 1);
    // The named stream stands first, so taking the first data attribute found would give seven
    // wrong bytes.
    v.putRecord(40, File().residentData(Bytes(7, 1), u"ads").residentData(data).build());
    EXPECT_EQ(Extract(40, 300), data);
    EXPECT_EQ(v.ctx.currentFileBytes, 300u);
}

TEST_F(ExtractNtfs, RunCutAtTheFileSize) {
    Bytes data = Random(8192, 2);
    v.putCluster(100, data);
    v.putRecord(40, File().nonResidentData(test::RunListBytes({{2, 100}}), 5000, 0, 1).build());
    EXPECT_EQ(Extract(40, 5000), Bytes(data.begin(), data.begin() + 5000));
    EXPECT_EQ(v.ctx.currentFileBytes, 5000u);
}

TEST_F(ExtractNtfs, LongRunInPiecesOfSixteenClusters) {
    Bytes data = Random(40 * 4096, 3);
    v.putCluster(200, data);
    v.putRecord(
        40, File().nonResidentData(test::RunListBytes({{40, 200}}), data.size(), 0, 39).build());
    EXPECT_EQ(Extract(40, data.size()), data);
    size_t dataReads = 0;
    // The $MFT lies in front of cluster 200, so the offset alone tells reads of file data from
    // reads of records. The 40 clusters come as 16 + 16 + 8, three reads.
    for (const auto& r : v.faults->reads())
        if (r.offset >= 200 * 4096ull) {
            ++dataReads;
            EXPECT_LE(r.count, 16 * 4096u);
        }
    EXPECT_EQ(dataReads, 3u);
}

TEST_F(ExtractNtfs, SparseRunsGiveZeros) {
    Bytes a = Random(4096, 4), b = Random(4096, 5);
    v.putCluster(300, a);
    v.putCluster(301, b);
    // Cluster 0 in this run list stands for a hole, here two clusters long. The size ends ten
    // bytes short of the fourth cluster.
    v.putRecord(40, File()
                        .nonResidentData(test::RunListBytes({{1, 300}, {2, 0}, {1, 301}}),
                                         4 * 4096 - 10, 0, 3)
                        .build());
    Bytes expected = a;
    expected.resize(3 * 4096, 0);
    expected.insert(expected.end(), b.begin(), b.end() - 10);
    EXPECT_EQ(Extract(40, 4 * 4096 - 10), expected);
}

TEST_F(ExtractNtfs, DataSpreadOverExtensionRecords) {
    Bytes first = Random(2 * 4096, 6), second = Random(4096, 7);
    v.putCluster(400, first);
    v.putCluster(500, second);
    // The first extent covers clusters 0..1 of the stream and carries the size of all three.
    v.putRecord(41, RecordBuilder()
                        .baseReference(40)
                        .raw(0x40, Bytes(16, 0))
                        .nonResidentData(test::RunListBytes({{2, 400}}), 3 * 4096, 0, 1)
                        .build());
    // Continues at cluster 2 with a size of zero; taking the size from this extent would lose the
    // data.
    v.putRecord(42, RecordBuilder()
                        .baseReference(40)
                        .raw(0x40, Bytes(16, 0))
                        .nonResidentData(test::RunListBytes({{1, 500}}), 0, 2, 2)
                        .build());
    // A named stream in a record of its own: the list mentions it, but its 50 bytes must not be
    // added to the file.
    v.putRecord(43, RecordBuilder()
                        .baseReference(40)
                        .raw(0x40, Bytes(16, 0))
                        .residentData(Bytes(50, 0xAB), u"here")
                        .build());
    // The third number of an entry is the stream cluster where the extent starts, so 2 for record
    // 42.
    Bytes list = test::AttributeListBytes(
        {{0x10, 40}, {0x30, 40}, {0x80, 41}, {0x80, 42, 2}, {0x80, 43, 0, 0, u"here"}});
    v.putRecord(
        40,
        RecordBuilder().standardInfo(0, 0).residentAttributeList(list).fileName(5, u"f").build());
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(Extract(40, 3 * 4096), expected);
}

// A damaged attribute list can name the data more than once: the file still
// gets its own size and bytes, never a repeat of them.
TEST_F(ExtractNtfs, DataNamedRepeatedlyByTheListIsWrittenOnce) {
    const Bytes resident = Random(100, 8), other = Random(100, 9), cluster = Random(4096, 10);
    v.putCluster(600, cluster);
    v.putRecord(
        41, RecordBuilder().baseReference(40).raw(0x40, Bytes(16, 0)).residentData(other).build());
    // Claims three clusters but maps one. Naming it three times must not fill the other two with
    // copies of the first.
    v.putRecord(42, RecordBuilder()
                        .baseReference(40)
                        .raw(0x40, Bytes(16, 0))
                        .nonResidentData(test::RunListBytes({{1, 600}}), 3 * 4096, 0, 0)
                        .build());
    struct Case {
        const char* name;
        std::vector<uint32_t> dataRecords;  // the records the list names for the data, in order
        uint64_t size;
        Bytes expected;
    };
    const Bytes firstHalf(cluster.begin(), cluster.begin() + 2048);
    // In the third case 12288 bytes are asked for and 4096 come out, still as Written. In the
    // last, the extent already fills the 2048 bytes, so the resident data that follows adds
    // nothing.
    for (const Case& c :
         {Case{"its own resident data fourteen times", std::vector<uint32_t>(14, 40), 100,
               resident},
          Case{"resident data in two records", {40, 41}, 100, resident},
          Case{"one extent three times", {42, 42, 42}, 3 * 4096, cluster},
          Case{"an extent then resident data past the size", {42, 40}, 2048, firstHalf}}) {
        SCOPED_TRACE(c.name);
        std::vector<test::ListEntry> entries{{0x10, 40}, {0x30, 40}};
        for (uint32_t record : c.dataRecords) entries.emplace_back(0x80, record);
        // Record 40 is written anew for each case, and carries resident data even where the list
        // does not name it.
        v.putRecord(40, RecordBuilder()
                            .standardInfo(0, 0)
                            .residentAttributeList(test::AttributeListBytes(entries))
                            .fileName(5, u"f")
                            .residentData(resident)
                            .build());
        EXPECT_EQ(Extract(40, c.size), c.expected);
        EXPECT_EQ(v.ctx.currentFileBytes, c.expected.size());
    }
}

TEST_F(ExtractNtfs, DamagedExtensionRecordFails) {
    // The list sends the reader to record 41, which this test does not put, so there is no valid
    // record to take data from.
    Bytes list = test::AttributeListBytes({{0x10, 40}, {0x80, 41}});
    v.putRecord(
        40,
        RecordBuilder().standardInfo(0, 0).residentAttributeList(list).fileName(5, u"f").build());
    EXPECT_TRUE(Extract(40, 10, ExtractResult::RecordUnusable).empty());
}

TEST_F(ExtractNtfs, DamagedRecordWritesNothing) {
    EXPECT_TRUE(Extract(40, 10, ExtractResult::RecordUnusable).empty());
}

// Any compression bit marks the data compressed, with the sparse bit too;
// the sparse bit alone does not.
class ExtractByFlags : public ExtractNtfs, public testing::WithParamInterface<uint16_t> {};

TEST_P(ExtractByFlags, CompressedAttributeIsExpanded) {
    // Sixteen clusters are one whole compression unit. The pattern repeats every 251 bytes, so it
    // packs well.
    Bytes data(16 * 4096, 0);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
    Bytes packed = test::Lznt1Compress(data);
    // Rounds up to whole clusters: 4097 packed bytes would need two.
    uint32_t clusters = static_cast<uint32_t>((packed.size() + 4095) / 4096);
    // A compressed unit is known by the hole at its end, so packing must save at least one
    // cluster. This also keeps `16 - clusters` above zero.
    ASSERT_LT(clusters, 16u);
    v.putCluster(600, packed);
    // The packed clusters and the hole together make up the 16 clusters of the unit; the final 4
    // is its size as a power of two.
    v.putRecord(40, File()
                        .nonResidentData(test::RunListBytes({{clusters, 600}, {16 - clusters, 0}}),
                                         data.size(), 0, 15, GetParam(), 4)
                        .build());
    EXPECT_EQ(Extract(40, data.size()), data);
}

INSTANTIATE_TEST_SUITE_P(Flags, ExtractByFlags, testing::Values(0x0001, 0x8001, 0x0002));

TEST_F(ExtractNtfs, SparseBitAloneIsPlainData) {
    Bytes data = Random(4096, 12);
    v.putCluster(650, data);
    // The layout is that of a compressed unit, one cluster and a hole of 15, but flag 0x8000 alone
    // means sparse. The cluster must come out unchanged, followed by zeros.
    v.putRecord(40, File()
                        .nonResidentData(test::RunListBytes({{1, 650}, {15, 0}}), 16 * 4096, 0, 15,
                                         0x8000, 4)
                        .build());
    Bytes expected = data;
    expected.resize(16 * 4096, 0);
    EXPECT_EQ(Extract(40, 16 * 4096), expected);
}

// The initialised size of the data attribute at `record`'s first data
// attribute set to `initialized`.
Bytes WithInitializedSize(Bytes record, uint64_t initialized) {
    // The 16-bit offset of the first attribute, low byte first. The walk below adds each
    // attribute's length and stops only at type 0x80, so the record must have a data attribute.
    size_t at = record[0x14] | record[0x15] << 8;
    while (record[at] != 0x80) at += record[at + 4] | record[at + 5] << 8;
    // The field is at 0x38 of a non-resident attribute, low byte first. The record is already
    // built, so the field must stay clear of the last two bytes of a sector, which hold the update
    // sequence number; in these small records it does.
    for (size_t i = 0; i < 8; ++i)
        record[at + 0x38 + i] = static_cast<uint8_t>(initialized >> (8 * i));
    return record;
}

TEST_F(ExtractNtfs, PastTheInitialisedSizeZerosWhateverTheClustersHold) {
    Bytes data = Random(2 * 4096, 13);
    v.putCluster(800, data);
    v.putRecord(
        40, WithInitializedSize(
                File().nonResidentData(test::RunListBytes({{2, 800}}), 8000, 0, 1).build(), 5000));
    // The second cluster holds noise up to its end, so the 3000 bytes from 5000 to 8000 would
    // differ if they were copied from the disk.
    Bytes expected(data.begin(), data.begin() + 5000);
    expected.resize(8000, 0);
    EXPECT_EQ(Extract(40, 8000), expected);
}

TEST_F(ExtractNtfs, ClustersWhollyPastTheInitialisedSizeAreNotRead) {
    Bytes data = Random(4096, 14);
    v.putCluster(900, data);
    v.putRecord(
        40, WithInitializedSize(
                File().nonResidentData(test::RunListBytes({{40, 900}}), 40 * 4096, 0, 39).build(),
                100));
    Bytes expected(data.begin(), data.begin() + 100);
    expected.resize(40 * 4096, 0);
    EXPECT_EQ(Extract(40, 40 * 4096), expected);
    size_t dataReads = 0;
    for (const auto& r : v.faults->reads()) dataReads += r.offset >= 900 * 4096ull;
    // Without the limit this run would take three reads, as 16 + 16 + 8 clusters; the 100 valid
    // bytes lie in the first piece.
    EXPECT_EQ(dataReads, 1u);
}

// Only the extent that starts the stream holds the sizes: later extents'
// zeros there do not count.
TEST_F(ExtractNtfs, InitialisedSizeOfTheFirstExtentHoldsForTheNext) {
    Bytes first = Random(2 * 4096, 15), second = Random(4096, 16);
    v.putCluster(400, first);
    v.putCluster(500, second);
    // 2 * 4096 + 100 reaches 100 bytes into the cluster of the next extent, which is in another
    // record.
    v.putRecord(
        41, WithInitializedSize(RecordBuilder()
                                    .baseReference(40)
                                    .raw(0x40, Bytes(16, 0))
                                    .nonResidentData(test::RunListBytes({{2, 400}}), 3 * 4096, 0, 1)
                                    .build(),
                                2 * 4096 + 100));
    v.putRecord(42, RecordBuilder()
                        .baseReference(40)
                        .raw(0x40, Bytes(16, 0))
                        .nonResidentData(test::RunListBytes({{1, 500}}), 0, 2, 2)
                        .build());
    Bytes list = test::AttributeListBytes({{0x10, 40}, {0x30, 40}, {0x80, 41}, {0x80, 42, 2}});
    v.putRecord(
        40,
        RecordBuilder().standardInfo(0, 0).residentAttributeList(list).fileName(5, u"f").build());
    Bytes expected = first;
    // Taking the initialised size from record 42, where it is zero, would turn these 100 bytes
    // into zeros as well.
    expected.insert(expected.end(), second.begin(), second.begin() + 100);
    expected.resize(3 * 4096, 0);
    EXPECT_EQ(Extract(40, 3 * 4096), expected);
}

TEST_F(ExtractNtfs, StopEndsTheRuns) {
    Bytes data = Random(4096, 8);
    v.putCluster(700, data);
    v.putRecord(40, File().nonResidentData(test::RunListBytes({{1, 700}}), 4096, 0, 0).build());
    // The stop is already set when extraction begins, so no run is copied. The result is still
    // Written, so a caller cannot tell a stop from the result alone.
    v.ctx.keepRunning = 0;
    EXPECT_TRUE(Extract(40, 4096, ExtractResult::Written).empty());
}

TEST_F(ExtractNtfs, RunPastTheVolumeEnds) {
    // The size is the largest signed 64-bit number and the run is far longer than the disk, so the
    // end of the volume alone limits the output: 65536 sectors are 8192 clusters, and 92 remain
    // from 8100 on.
    v.putRecord(
        40, File()
                .nonResidentData(test::RunListBytes({{0x7FFFFFFF, 8100}}), ~uint64_t{0} >> 1, 0, 0)
                .build());
    Bytes out = Extract(40, ~uint64_t{0} >> 1);
    EXPECT_EQ(out.size(), 92u * 4096);  // clusters 8100..8191 only
}

}  // namespace
}  // namespace rekovo
