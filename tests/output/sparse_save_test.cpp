// Sparse NTFS data saved as holes, and sizes no destination could hold
// refused before anything is written. The records are built in memory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/item_tree.h"
#include "output/save_engine.h"
#include "output/save_report_text.h"
#include "support/ntfs_builders.h"
#include "support/save_tree.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kClusterBytes = 4096;

// True when files in `folder` keep their holes (tmpfs, ext4, xfs, btrfs do).
bool KeepsHoles(const std::string& folder) {
    const std::string probe = folder + "/probe";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    const bool truncated = ftruncate(fd, static_cast<off_t>(kMiB)) == 0;
    struct stat info {};
    fstat(fd, &info);
    close(fd);
    unlink(probe.c_str());
    return truncated && info.st_blocks == 0;
}

// 4096-byte clusters, the $MFT at cluster 4; one file "sparse.bin" below
// the root whose record 40 holds `runs` for `size` bytes.
struct SparseVolume {
    test::NtfsTestVolume v{65536, 8, 4, 64};
    ItemNode* file = nullptr;
    std::string out = test::MakeTempDir();

    SparseVolume(const Bytes& runs, uint64_t size, uint64_t lastVcn) {
        test::RecordBuilder record;
        record.standardInfo(0, 0).fileName(5, u"sparse.bin");
        record.nonResidentData(runs, size, 0, lastVcn, 0x8000);
        v.putRecord(40, record.build());
        file = v.ctx.itemTree.newNode();
        file->name = v.ctx.itemTree.names().keep(u"sparse.bin");
        file->flags = ITEM_PRESENT;
        file->key = 40;
        file->size = size;
        file->recordLba = v.recordLba(40);
        file->parent = v.ctx.rootItem;
        file->nextSibling = v.ctx.rootItem->firstChild;
        v.ctx.rootItem->firstChild = file;
        v.ctx.rootItem->ticked = 1;
        file->ticked = 1;
        v.ctx.tickedFileCount = 1;
        v.ctx.tickedBytes = size;
    }
    ~SparseVolume() { fs::remove_all(out); }

    SaveResult save(bool zip = false) {
        v.ctx.compressOutput = zip;
        SetDestination(v.ctx, out);
        return SaveTickedItems(v.ctx, SAVE_TO_FOLDER);
    }
};

// 64 MiB: one written cluster at the start, one in the middle, the rest
// without clusters on disk, ending in a hole.
TEST(SparseSave, HolesStayHolesAndTheFileHasItsSize) {
    const uint64_t clusters = 64 * kMiB / kClusterBytes;
    const uint64_t middle = clusters / 2;
    SparseVolume s(test::RunListBytes({{1, 100},
                                       {static_cast<uint32_t>(middle - 1), 0},
                                       {1, 101},
                                       {static_cast<uint32_t>(clusters - middle - 1), 0}}),
                   64 * kMiB, clusters - 1);
    if (!KeepsHoles(s.out)) GTEST_SKIP() << "the temporary folder's file system keeps no holes";
    const Bytes first(kClusterBytes, 0xA1), second(kClusterBytes, 0xB2);
    s.v.putCluster(100, first);
    s.v.putCluster(101, second);
    EXPECT_EQ(s.save(), SaveResult::Completed);
    const std::string path = s.out + "/sparse.bin";
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(static_cast<uint64_t>(info.st_size), 64 * kMiB);
    EXPECT_LE(static_cast<uint64_t>(info.st_blocks) * 512, 256 * 1024u) << "zeros were written";
    const std::string content = test::ReadWholeFile(path);
    ASSERT_EQ(content.size(), 64 * kMiB);
    EXPECT_EQ(content.substr(0, kClusterBytes), std::string(first.begin(), first.end()));
    EXPECT_EQ(content.substr(middle * kClusterBytes, kClusterBytes),
              std::string(second.begin(), second.end()));
    EXPECT_EQ(content.find_first_not_of('\0', kClusterBytes), middle * kClusterBytes);
    EXPECT_EQ(content.find_first_not_of('\0', (middle + 1) * kClusterBytes), std::string::npos);
    ASSERT_EQ(s.v.ui.saveReports.size(), 1u);
    EXPECT_EQ(s.v.ui.saveReports[0].filesSaved, 1u);
}

// A record that claims 8 EiB of sparse data would fill any disk with
// zeros, or the seek would fail half-way: the file is refused before it is
// made, listed in the report, loose and as ZIP.
class HostileSize : public testing::TestWithParam<bool> {};

TEST_P(HostileSize, IsRefusedAndListedWithoutWritingAnything) {
    const uint64_t size = uint64_t{1} << 63;
    SparseVolume s(test::RunListBytes({{1, 100}, {0xFFFFFFFFu, 0}}), size, 0xFFFFFFFFu);
    EXPECT_EQ(s.save(GetParam()), SaveResult::Incomplete);
    ASSERT_EQ(s.v.ui.saveReports.size(), 1u);
    const SaveReport& report = s.v.ui.saveReports[0];
    ASSERT_EQ(report.notSaved.size(), 1u);
    EXPECT_EQ(report.notSaved[0].path, "sparse.bin");
    EXPECT_EQ(
        report.notSaved[0].reason.rfind("its size of 9223372036854775808 bytes is more than the "
                                        "destination drive can hold (",
                                        0),
        0u)
        << report.notSaved[0].reason;
    EXPECT_EQ(SaveReportHeadline(report), "Not every item was saved in full.");
    for (const std::string& name : test::TreeListing(s.out)) EXPECT_NE(name, "sparse.bin");
    EXPECT_TRUE(s.v.ui.messages.empty()) << s.v.ui.messages[0].text;
}

INSTANTIATE_TEST_SUITE_P(Saves, HostileSize, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& c) {
                             return c.param ? "Zip" : "Plain";
                         });

}  // namespace
}  // namespace rekovo
