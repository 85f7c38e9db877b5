// A $MFT whose record 0 was made to hurt: an attribute list that names one
// extent thousands of times, runs that cover the whole volume again and
// again, a run list longer than the size it declares. The table read stays
// within its declared size and the volume, and every file is listed once.

#include <gtest/gtest.h>

#include "engine/item_tree.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/ntfs/mft_scan.h"
#include "engine/ntfs/mft_stream.h"
#include "support/case_name.h"
#include "support/ntfs_builders.h"

namespace rekovo {
namespace {

using test::Bytes;
using test::RecordBuilder;

// Counts reads that start exactly at sector `lba`. A larger read that starts earlier and runs over
// that sector is not counted, so a result of 1 speaks only of reads aimed at that one record.
size_t ReadsAt(const test::NtfsTestVolume& v, uint64_t lba) {
    size_t reads = 0;
    for (const FaultInjectingDevice::Read& r : v.faults->reads())
        if (r.offset == lba * 512) ++reads;
    return reads;
}

// Walks the sibling list under the root and goes no deeper. A file listed twice gives 2 here,
// while the map from ItemsByPath holds one item per path and could not show the duplicate.
size_t RootChildrenNamed(const RecoveryContext& ctx, const std::u16string& name) {
    size_t count = 0;
    for (const ItemNode* c = ctx.rootItem->firstChild; c; c = c->nextSibling)
        count += c->name == name;
    return count;
}

// 4096-byte clusters, 5000 of them; the $MFT at cluster 4.
class HostileMft : public testing::Test {
protected:
    // The 64 records of 1024 bytes fill 16 clusters, 4 to 19, which is the {16, 4} run used
    // further down.
    test::NtfsTestVolume v{40000, 8, 4, 64};
    // Repeats the sector count and cluster size given to `v`, so the two lines have to change
    // together.
    const uint64_t volumeClusters = 40000 / 8;
    // Each test starts with an empty run list, so the runs it checks come from LoadMftRunList or
    // from the test itself.
    void SetUp() override { v.ctx.mftRunList.clear(); }
};

TEST_F(HostileMft, ExtentNamedThousandsOfTimesIsReadOnce) {
    RecordBuilder extent;
    extent.recordNumber(16).raw(0x40, Bytes(16, 0));
    // The extent runs from cluster 4 to 4999, the last of the volume: 4996 clusters, numbered 0 to
    // 4995 within the stream.
    extent.nonResidentData(test::RunListBytes({{static_cast<uint32_t>(volumeClusters - 4), 4}}),
                           (volumeClusters - 4) * 4096, 0, volumeClusters - 5);
    // Taken right after the data attribute is added, because the list entries must carry that
    // attribute's id to match it.
    const uint16_t id = extent.lastId();
    v.putRecord(16, extent.build());
    std::vector<test::ListEntry> entries(2000, test::ListEntry(0x80, 16, 0, id));
    const Bytes list = test::AttributeListBytes(entries);
    v.putCluster(3000, list);
    RecordBuilder zero;
    // The list's run is rounded up to whole clusters, while its size stays exact: 5000 bytes would
    // take (5000 + 4095) / 4096 = 2 clusters.
    zero.standardInfo(0, 0).nonResidentAttributeList(
        test::RunListBytes({{static_cast<uint32_t>((list.size() + 4095) / 4096), 3000}}),
        list.size());
    v.putRecord(0, zero.build());

    ASSERT_TRUE(LoadMftRunList(v.ctx));
    EXPECT_EQ(ReadsAt(v, v.recordLba(16)), 1u);
    ASSERT_EQ(v.ctx.mftRunList.size(), 1u);
    // The extent counted once gives 4996 * 8 = 39968 sectors and 4996 * 4 = 19984 records. Each
    // further pass over the same entry would add as much again.
    EXPECT_EQ(MftStreamSectors(v.ctx), (volumeClusters - 4) * 8);
    EXPECT_EQ(v.ctx.mftRecordCount, (volumeClusters - 4) * 4);
}

TEST_F(HostileMft, FileListNamingOneRecordThousandsOfTimesReadsItOnce) {
    // Set by hand, since this test calls ScanMft without LoadMftRunList. Its 16 clusters hold
    // records 0 to 63, so both 40 and 41 are within the table.
    v.ctx.mftRunList = {DataRun{16, 4, 0}};
    // Record 41 holds no name: every entry would send the scan to read it.
    v.putRecord(41,
                RecordBuilder().recordNumber(41).baseReference(40).raw(0x40, Bytes(16, 0)).build());
    std::vector<test::ListEntry> entries{{0x10, 40}};
    entries.insert(entries.end(), 2000, test::ListEntry(0x30, 41));
    entries.emplace_back(0x80, 40);
    const Bytes list = test::AttributeListBytes(entries);
    v.putCluster(3000, list);
    // Record 40 does carry spread.txt, but its list gives 0x30 only to record 41, so that name is
    // not used.
    v.putRecord(
        40,
        RecordBuilder()
            .recordNumber(40)
            .standardInfo(0, 0)
            .nonResidentAttributeList(
                test::RunListBytes({{static_cast<uint32_t>((list.size() + 4095) / 4096), 3000}}),
                list.size())
            .fileName(5, u"spread.txt")
            .residentData(Bytes(10, 's'))
            .build());
    ScanMft(v.ctx);
    EXPECT_EQ(ReadsAt(v, v.recordLba(41)), 1u);
    // No name in the records the list names: the file goes to "Lost".
    EXPECT_EQ(test::ItemsByPath(v.ctx.rootItem).count("Lost/#40"), 1u);
}

// Record 0's own data attribute, its runs as given and the size it declares.
struct BoundCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint64_t>> runs;  // length, lcn
    // May be less than the runs hold, and need not be a whole number of clusters.
    uint64_t declaredBytes;
    std::vector<std::pair<uint64_t, uint64_t>> kept;  // length, lcn
};

class MftRunBounds : public HostileMft, public testing::WithParamInterface<BoundCase> {};

TEST_P(MftRunBounds, StreamKeepsToItsSizeAndTheVolume) {
    const BoundCase& c = GetParam();
    uint64_t clusters = 0;
    // The last cluster number written to the attribute follows the runs, not the declared size. In
    // the first case the runs give 16 + 8 + 8 = 32 clusters, so it is 31, though only 20 are
    // declared.
    for (auto [length, lcn] : c.runs) clusters += length;
    RecordBuilder zero;
    zero.standardInfo(0, 0)
        .fileName(5, u"$MFT")
        .nonResidentData(test::RunListBytes(c.runs), c.declaredBytes, 0, clusters - 1);
    v.putRecord(0, zero.build());
    // Excess runs are trimmed, not refused: loading succeeds in every case.
    ASSERT_TRUE(LoadMftRunList(v.ctx));
    std::vector<std::pair<uint64_t, uint64_t>> kept;
    for (const DataRun& run : v.ctx.mftRunList) kept.emplace_back(run.length, run.lcn);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(v.ctx.mftRecordCount, MftStreamSectors(v.ctx) / 2);
}

// A size ending inside a cluster keeps that cluster, so 16 clusters and 1024 bytes keep 17. A run
// that returns to clusters already taken ends the list: {4, 10} lies within clusters 4 to 19, so
// {8, 300} after it goes too. Skipping only the bad run would shift the number of every record
// behind it. A run from 4990 has 10 clusters left before 5000.
INSTANTIATE_TEST_SUITE_P(Cases, MftRunBounds,
                         testing::Values(BoundCase{"CutAtTheDeclaredSize",
                                                   {{16, 4}, {8, 100}, {8, 200}},
                                                   20 * 4096,
                                                   {{16, 4}, {4, 100}}},
                                         BoundCase{"DeclaredSizeInPartOfACluster",
                                                   {{16, 4}, {8, 100}},
                                                   16 * 4096 + 1024,
                                                   {{16, 4}, {1, 100}}},
                                         BoundCase{"WholeVolumeRunsRepeated",
                                                   {{4999, 1}, {4999, 1}, {4999, 1}},
                                                   3 * 4999 * 4096,
                                                   {{4999, 1}}},
                                         BoundCase{"RunBackOverAnEarlierOne",
                                                   {{16, 4}, {8, 100}, {4, 10}, {8, 300}},
                                                   36 * 4096,
                                                   {{16, 4}, {8, 100}}},
                                         BoundCase{"RunPastTheVolumeIsCut",
                                                   {{16, 4}, {100, 4990}},
                                                   116 * 4096,
                                                   {{16, 4}, {10, 4990}}}),
                         test::CaseName());

// A small volume whose $MFT record 0 lists the whole volume 171 times.
TEST(HostileMftScan, WholeVolumeRunsListEveryFileOnce) {
    test::NtfsTestVolume v{2048, 8, 4, 16};
    constexpr uint32_t kRuns = 171;
    const uint32_t wholeVolume = 250;  // clusters 1 to 250 of 256
    // The run starts at cluster 1, not at the table's cluster 4, so a.txt, fourth record of
    // cluster 4, is at place 3 * 4 + 3 = 15 of the stream. One pass holds 1000 records; without
    // the cut it would turn up again at 1015, 2015 and so on.
    std::vector<std::pair<uint32_t, uint64_t>> runs(kRuns, {wholeVolume, 1});
    RecordBuilder zero;
    zero.standardInfo(0, 0)
        .fileName(5, u"$MFT")
        .nonResidentData(test::RunListBytes(runs), uint64_t{kRuns} * wholeVolume * 4096, 0,
                         uint64_t{kRuns} * wholeVolume - 1);
    v.putRecord(0, zero.build());
    v.putRecord(3, RecordBuilder()
                       .recordNumber(3)
                       .standardInfo(0, 0)
                       .fileName(5, u"a.txt")
                       .residentData(Bytes(10, 'a'))
                       .build());
    // This test does not use the HostileMft fixture, so it empties the run list itself.
    v.ctx.mftRunList.clear();
    ASSERT_TRUE(LoadMftRunList(v.ctx));
    ScanMft(v.ctx);
    EXPECT_EQ(RootChildrenNamed(v.ctx, u"a.txt"), 1u);
}

}  // namespace
}  // namespace rekovo
