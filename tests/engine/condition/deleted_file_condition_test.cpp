// The condition of deleted files, from the allocation the scan loads once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "engine/condition/deleted_file_check.h"
#include "engine/condition/ntfs_allocation.h"
#include "engine/context/recovery_context.h"
#include "engine/fat/fat_geometry.h"
#include "engine/item_path.h"
#include "engine/item_walk.h"
#include "engine/ntfs/mft_run_list.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

#if defined(__x86_64__) && defined(__GLIBCXX__)
static_assert(sizeof(ItemNode) == 64,
              "the condition shares a byte: a node stays as small as it was");
#endif

TEST(FileCondition, FromTheClustersInUse) {
    struct Case {
        ClusterUse use;
        FileCondition expected;
    };
    const Case cases[] = {
        {{0, 0, false}, FileCondition::Good},  // resident, or no content
        {{0, 8, false}, FileCondition::Good},
        {{4, 8, false}, FileCondition::PartlyOverwritten},
        {{7, 8, false}, FileCondition::PartlyOverwritten},
        {{1, 8, true}, FileCondition::Overwritten},  // the file's start is another's
        {{8, 8, true}, FileCondition::Overwritten},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConditionOf(c.use), c.expected) << c.use.inUse << " of " << c.use.total;
    EXPECT_STREQ(ConditionText(FileCondition::PartlyOverwritten), "partly overwritten");
    EXPECT_STREQ(ConditionText(FileCondition::None), "");
}

struct Scanned {
    RecoveryContext ctx;
    RecordingFrontend ui;

    explicit Scanned(const std::string& image) {
        ctx.frontend = &ui;
        EXPECT_EQ(OpenVolume(ctx, image).status, OpenStatus::Opened) << image;
        EXPECT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed) << image;
    }
    // Path -> condition of every deleted file.
    std::map<std::string, FileCondition> deletedFiles() const {
        std::map<std::string, FileCondition> files;
        ForEachItem(ctx.rootItem, [&](const ItemNode* node, size_t) {
            if (!node->isFolder() && !node->isPresent())
                files[ListedPathOf(*node)] = node->condition();
            return true;
        });
        return files;
    }
};

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Images whose files were all written before any was deleted: nothing took
// a freed cluster, so every deleted file is good, but for a fragmented one
// whose chain is gone: read from its first cluster on, it runs into the
// clusters of the live file it was interleaved with; and on ntfs-512, the
// gap files a later fragmented file was written into.
TEST(DeletedFileCondition, FilesDeletedAfterTheLastWriteAreGood) {
    for (const char* name : {"fat12-floppy", "fat16-16m", "fat32", "exfat-512", "exfat-4kn",
                             "ntfs-512", "ntfs-4kn", "sample"}) {
        Scanned scanned(test::Decompressed(test::FixturePath(std::string(name) + ".img.xz")));
        const auto files = scanned.deletedFiles();
        EXPECT_FALSE(files.empty()) << name;
        for (const auto& [path, condition] : files) {
            FileCondition expected = FileCondition::Good;
            if (path == "Documents/Deleted Fragmented Report.doc")
                expected = FileCondition::PartlyOverwritten;
            // Deleted to leave gaps for a fragmented file, which took these
            // (as istat and blkstat show too).
            for (const char* taken : {"004", "008", "038", "042", "056", "058", "060", "062"})
                if (path == "Fragments/gap-" + std::string(taken) + ".bin")
                    expected = FileCondition::Overwritten;
            EXPECT_EQ(condition, expected) << name << ": " << path;
            EXPECT_NE(ClusterUseOf(scanned.ctx, *FindItemByPath(scanned.ctx.rootItem, path)),
                      nullptr)
                << path;
        }
        EXPECT_FALSE(scanned.ctx.allocation) << "the allocation is let go after the scan";
    }
}

// Damage that keeps the allocation from being read leaves every deleted
// file's condition unknown, without counts, and the scan whole.
TEST(DeletedFileCondition, UnreadableAllocationLeavesItUnknown) {
    const std::string folder = test::MakeTempDir();
    struct Damage {
        const char* image;
        std::function<void(RecoveryContext&, std::vector<uint8_t>&)> apply;
    };
    const Damage damages[] = {
        {"condition-ntfs",
         [](RecoveryContext& ctx, std::vector<uint8_t>& bytes) {
             // $Bitmap's record loses its signature.
             const uint64_t at = *RecordSectorOf(ctx, 6) * ctx.volume.bytesPerSector;
             std::copy_n("BAAD", 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
         }},
        {"condition-exfat",
         [](RecoveryContext& ctx, std::vector<uint8_t>& bytes) {
             // The root folder's allocation bitmap entry is marked unused.
             const uint64_t root =
                 FatClusterLba(ctx.volume, ctx.volume.rootCluster) * ctx.volume.bytesPerSector;
             for (uint64_t o = root; o < root + ctx.volume.bytesPerCluster; o += 32)
                 if (bytes[o] == 0x81) bytes[o] = 0x01;
         }},
    };
    for (const Damage& d : damages) {
        const std::string image =
            test::Decompressed(test::FixturePath(std::string(d.image) + ".img.xz"));
        Scanned intact(image);
        std::vector<uint8_t> bytes = ReadFile(image);
        d.apply(intact.ctx, bytes);
        const std::string copy = folder + "/" + d.image + ".img";
        WriteFile(copy, bytes);
        Scanned damaged(copy);
        const auto before = intact.deletedFiles();
        const auto after = damaged.deletedFiles();
        ASSERT_EQ(after.size(), before.size()) << d.image;
        for (const auto& [path, condition] : after) {
            EXPECT_EQ(condition, FileCondition::Unknown) << d.image << ": " << path;
            EXPECT_EQ(ClusterUseOf(damaged.ctx, *FindItemByPath(damaged.ctx.rootItem, path)),
                      nullptr);
        }
        EXPECT_EQ(before.at("old/Half Overwritten.bin"), FileCondition::PartlyOverwritten);
    }
    std::filesystem::remove_all(folder);
}

// A boot sector that claims a volume of 2^40 sectors on a small image: the
// allocation map is sized by what the image holds, not by the claim (which
// asked for 128 GiB and ended the scan out of memory).
TEST(DeletedFileCondition, AllocationMapKeepsToTheDevice) {
    const std::string folder = test::MakeTempDir();
    const std::string image = test::Decompressed(test::FixturePath("condition-ntfs.img.xz"));
    std::vector<uint8_t> bytes = ReadFile(image);
    const uint64_t claimed = uint64_t{1} << 40;
    for (int i = 0; i < 8; ++i) bytes[0x28 + i] = static_cast<uint8_t>(claimed >> (8 * i));
    const std::string copy = folder + "/claims-too-much.img";
    WriteFile(copy, bytes);
    Scanned scanned(copy);
    const std::optional<ClusterSet> map = LoadNtfsAllocation(scanned.ctx);
    ASSERT_TRUE(map);
    EXPECT_LE(map->size(), bytes.size() / scanned.ctx.volume.bytesPerCluster);
    EXPECT_EQ(scanned.deletedFiles(), Scanned(image).deletedFiles());
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace rekovo
