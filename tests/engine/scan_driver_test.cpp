/*
 * Runs RunScan on small FAT volumes built in memory and checks the item tree it leaves under
 * ctx.rootItem, mostly as a map from path to flags. A FatVolumeBuilder is filled first, then put
 * into a context by VolumeContext or install; where the context is set up by hand, keepRunning is
 * set to 1 before the scan. The first tests cover whole scans, a stop and a read error. The later
 * ones damage the volume from MountedVolume, or let many entries name one folder, and check that
 * the scan still ends with a tree of sensible size.
 */
#include "engine/scan_driver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "engine/extract/fat_extract.h"
#include "engine/extract/output_sink.h"
#include "engine/item_walk.h"
#include "engine/utf8.h"
#include "support/case_name.h"
#include "support/fat_builder.h"
#include "support/listings.h"
#include "support/recording_frontend.h"

namespace rekovo {
namespace {

using test::DirEntry;

// FAT32: root (cluster 2) holds DOCS (10) and the deleted folder OLD (20);
// DOCS holds a file and SUB (11). OLD's cluster was reused by NEW (21's
// child), so its "." entry no longer matches.
test::FatVolumeBuilder MountedVolume() {
    test::FatVolumeBuilder v(VolumeKind::Fat32, 100);
    v.chain({2});
    v.chain({10});
    v.chain({11});
    v.chain({21});
    v.chain({20});
    uint8_t* root = v.cluster(2);
    // The result is used as the next free slot, because a long name takes up entries of its own
    // ahead of the short one.
    size_t slot = test::WriteNamedEntry(root, u"Documents", {"DOCUME~1   ", 0x10, 10, 0});
    // A first byte of 0xE5 marks an entry as deleted. The letter it replaced is lost, so the scan
    // lists this one as "XLD".
    test::WriteEntry(root + 32 * slot++, {"\xE5LD        ", 0x10, 20, 0});
    test::WriteEntry(root + 32 * slot++, {"OTHER      ", 0x10, 21, 0});
    // A parent of 0 stands for the root in a ".." entry, even though the FAT32 root has a cluster
    // number, here 2.
    v.folderStart(10, 0);
    // The first two 32-byte entries hold "." and "..", so a folder's own entries start at byte 64.
    test::WriteEntry(v.cluster(10) + 64, {"REPORT  TXT", 0x20, 30, 100});
    test::WriteEntry(v.cluster(10) + 96, {"SUB        ", 0x10, 11, 0});
    v.folderStart(11, 10);
    // The literal is split because E is a hex digit: written in one piece, the escape would run on
    // into "EEE" and no longer be the single byte 0xE5.
    test::WriteEntry(v.cluster(11) + 64, {"\xE5"
                                          "EEP    TXT",
                                          0x20, 31, 5});
    v.folderStart(21, 0);
    test::WriteEntry(v.cluster(21) + 64, {"NEW        ", 0x10, 20, 0});
    // The ".." here names cluster 21, so the folder belongs to OTHER/NEW and not to the deleted
    // entry in the root that also points to cluster 20.
    v.folderStart(20, 21);
    test::WriteEntry(v.cluster(20) + 64, {"NEWFILE TXT", 0x20, 32, 5});
    return v;
}

TEST(RunScan, MountedFat32Walk) {
    test::FatVolumeBuilder volume = MountedVolume();
    test::VolumeContext run(volume);
    RecoveryContext& ctx = run.ctx;
    RecordingFrontend& ui = run.ui;
    EXPECT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    EXPECT_EQ(ctx.rootItem->key, 2u);
    // XLD is listed with nothing below it, and NEWFILE.TXT appears once, under OTHER/NEW: the
    // contents of a reused cluster are not credited to the deleted folder.
    std::map<std::string, int> expected = {{"Documents", 3},     {"Documents/REPORT.TXT", 1},
                                           {"Documents/SUB", 3}, {"Documents/SUB/XEEP.TXT", 0},
                                           {"XLD", 2},           {"OTHER", 3},
                                           {"OTHER/NEW", 3},     {"OTHER/NEW/NEWFILE.TXT", 1},
                                           {"Lost", 2}};
    EXPECT_EQ(test::ItemFlagsByPath(ctx.rootItem), expected);
    EXPECT_TRUE(ctx.itemIndex.empty());
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_FALSE(ui.progressCalls.empty());
    // REPORT.TXT, XEEP.TXT and NEWFILE.TXT: a deleted file counts, folders do not.
    EXPECT_EQ(ui.progressCalls.back().second, 3u);  // files found in all
}

// Stops the scan at the n-th progress report.
class StoppingFrontend : public RecordingFrontend {
public:
    // Holds the context by reference, so the context has to be declared before the frontend and
    // outlive it.
    StoppingFrontend(RecoveryContext& ctx, size_t stopAt) : ctx_(ctx), stopAt_(stopAt) {}
    void progress(uint32_t done, uint32_t total) override {
        RecordingFrontend::progress(done, total);
        // The base class has recorded this report already, so the size includes it and a stopAt of
        // 1 means the first report.
        if (progressCalls.size() == stopAt_) ctx_.keepRunning = 0;
    }

private:
    RecoveryContext& ctx_;
    size_t stopAt_;
};

TEST(RunScan, StopEndsTheWalkKeepingWhatWasFound) {
    test::FatVolumeBuilder volume = MountedVolume();
    RecoveryContext ctx;
    StoppingFrontend ui(ctx, 2);
    ctx.frontend = &ui;
    ctx.keepRunning = 1;
    volume.install(ctx);
    EXPECT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Stopped);
    // The root's children come newest first: OTHER was entered, its child
    // NEW listed, and the stop came before NEW or Documents were read.
    std::map<std::string, int> listing = test::ItemFlagsByPath(ctx.rootItem);
    EXPECT_EQ(listing.count("OTHER/NEW"), 1u);
    EXPECT_EQ(listing.count("OTHER/NEW/NEWFILE.TXT"), 0u);
    EXPECT_EQ(listing.count("Documents"), 1u);
    EXPECT_EQ(listing.count("Documents/REPORT.TXT"), 0u);
    // Lost is the fourth child, after OTHER, XLD and Documents. It is there although the walk was
    // cut short, so a stopped scan still leaves a finished root.
    EXPECT_EQ(ctx.rootItem->firstChild->nextSibling->nextSibling->nextSibling->name, u"Lost");
}

TEST(RunScan, ReadErrorDuringWalkEndsItWithOneBox) {
    test::FatVolumeBuilder volume = MountedVolume();
    test::VolumeContext run(volume);
    RecoveryContext& ctx = run.ctx;
    RecordingFrontend& ui = run.ui;
    FaultInjectingDevice* device = run.device;
    // Cluster 11 is the folder SUB. By the time it is read, DOCS has been listed, so REPORT.TXT is
    // in the tree and the contents of SUB are not.
    device->failSector(FatClusterLba(ctx.volume, 11), EACCES);
    EXPECT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::EndedByError);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Error");
    std::map<std::string, int> listing = test::ItemFlagsByPath(ctx.rootItem);
    EXPECT_EQ(listing.count("Documents/REPORT.TXT"), 1u);
    EXPECT_EQ(listing.count("Documents/SUB/XEEP.TXT"), 0u);
    // The index has to be empty after a scan that ended in an error too, not just after a
    // completed one.
    EXPECT_TRUE(ctx.itemIndex.empty());
}

TEST(RunScan, FoundDriveFindsFoldersWhoseEntriesAreGone) {
    // FAT16 with a wiped root directory: the folders survive in the data area.
    test::FatVolumeBuilder v(VolumeKind::Fat16, 100);
    // This folder has no entry anywhere, but its ".." says 0, so its place directly below the root
    // is known even though its name is not.
    v.folderStart(10, 0);
    test::WriteEntry(v.cluster(10) + 64, {"PHOTO   JPG", 0x20, 40, 3000});
    test::WriteNamedEntry(v.cluster(10) + 96, u"Holiday 2004", {"HOLIDA~1   ", 0x10, 11, 0});
    v.folderStart(11, 10);
    test::WriteEntry(v.cluster(11) + 64, {"BEACH   JPG", 0x20, 41, 3000});
    v.folderStart(30, 25);  // its parent, cluster 25, is no folder
    test::WriteEntry(v.cluster(30) + 64, {"LOST    TXT", 0x20, 42, 10});
    test::VolumeContext run(v);
    RecoveryContext& ctx = run.ctx;
    RecordingFrontend& ui = run.ui;
    EXPECT_EQ(RunScan(ctx, DriveSource::Found), OperationOutcome::Completed);
    // A folder without an entry is named after its cluster, as "#10". Cluster 11 keeps its long
    // name because an entry in cluster 10 still points to it. Cluster 30 names 25 as its parent;
    // that one cannot be read as a folder, so an item "#25" is made for it and put under Lost.
    std::map<std::string, int> expected = {
        {"#10", 2},
        {"#10/PHOTO.JPG", 0},
        {"#10/Holiday 2004", 2},  // its parent's entry is gone: still deleted
        {"#10/Holiday 2004/BEACH.JPG", 0},
        {"Lost", 2},
        {"Lost/#25", 2},
        {"Lost/#25/#30", 2},
        {"Lost/#25/#30/LOST.TXT", 0}};
    EXPECT_EQ(test::ItemFlagsByPath(ctx.rootItem), expected);
    EXPECT_TRUE(ctx.itemIndex.empty());
    // The data-area search reports each cluster it looks at.
    EXPECT_EQ(ui.progressCalls.front(), (std::pair<uint32_t, uint32_t>{2, 100}));
}

// No device is installed, so the scan must get through without reading. The root key is 5, the
// number of the root folder's record in NTFS, where the FAT32 scan above has the root's cluster.
TEST(RunScan, KindNoneIsAnEmptyNtfsScan) {
    RecoveryContext ctx;
    ctx.keepRunning = 1;
    EXPECT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    EXPECT_EQ(ctx.rootItem->key, 5u);
    EXPECT_EQ(ctx.rootItem->firstChild->name, u"Lost");
    EXPECT_EQ(ctx.rootItem->firstChild->nextSibling, nullptr);
}

}  // namespace
}  // namespace rekovo

namespace rekovo {
namespace {

// The damage is a plain function pointer, so the lambdas in the table cannot capture anything and
// get all they need from the builder.
struct DamageCase {
    const char* name;
    void (*damage)(test::FatVolumeBuilder&);
};

class DamagedFatVolumes : public testing::TestWithParam<DamageCase> {};

// Fills `bytes` bytes at `at` with a fixed pseudo-random pattern.
void Garbage(uint8_t* at, size_t bytes, uint32_t seed) {
    for (size_t i = 0; i < bytes; ++i) {
        // Unsigned arithmetic wraps in a defined way, so a seed gives the same bytes on all
        // platforms. Bits 16 to 23 are taken because the low bits of such a generator repeat after
        // a few steps.
        seed = seed * 1103515245u + 12345u;
        at[i] = static_cast<uint8_t>(seed >> 16);
    }
}

TEST_P(DamagedFatVolumes, ScanAndExtractRunToTheirEnd) {
    test::FatVolumeBuilder volume = MountedVolume();
    GetParam().damage(volume);
    for (DriveSource source : {DriveSource::Mounted, DriveSource::Found}) {
        // A new context for each source, so the second scan does not start from the tree of the
        // first.
        test::VolumeContext run(volume);
        RecoveryContext& ctx = run.ctx;
        EXPECT_EQ(RunScan(ctx, source), OperationOutcome::Completed);
        size_t items = 0;
        std::vector<const ItemNode*> files;
        ForEachItem(ctx.rootItem, [&](const ItemNode* node, size_t) {
            // A stream's name is its file's, ':' and its own.
            EXPECT_LE(node->name.size(),
                      node->isStream() ? 2 * MAX_NAME_UNITS + 1 : MAX_NAME_UNITS);
            ++items;
            // Garbage entries can claim sizes up to 4 GiB. Extracting those would take too much
            // memory, so files over 1 MiB are left out.
            if (!node->isFolder() && node->size <= (1u << 20)) files.push_back(node);
            return true;
        });
        for (const ItemNode* file : files) {
            BufferOutputSink out;
            // Extraction has to deliver the full size given in the entry, even where the cluster
            // chain is broken.
            EXPECT_EQ(ExtractFatFile(ctx, *file, out), ExtractResult::Written);
            EXPECT_EQ(out.bytes.size(), file->size);
        }
        // Every node the scan kept hangs in the tree.
        EXPECT_EQ(items + 1, ctx.itemTree.liveNodes());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFatVolumes,
    testing::Values(DamageCase{"FolderChainLoops",
                               [](test::FatVolumeBuilder& v) {
                                   // The chain of DOCS now runs 10, 11, 10 and so on, and the
                                   // garbage in cluster 11 may stop the listing no sooner than the
                                   // loop does.
                                   v.setFat(10, 11);
                                   v.setFat(11, 10);
                                   Garbage(v.cluster(11), 512, 7);
                               }},
                    DamageCase{"RootChainLoopsOnItself",
                               [](test::FatVolumeBuilder& v) {
                                   v.setFat(2, 21);
                                   v.setFat(21, 2);
                               }},
                    DamageCase{"GarbageDirectoryCluster",
                               [](test::FatVolumeBuilder& v) { Garbage(v.cluster(10), 512, 3); }},
                    DamageCase{"GarbageRootCluster",
                               [](test::FatVolumeBuilder& v) { Garbage(v.cluster(2), 512, 5); }},
                    DamageCase{"GarbageFat",
                               [](test::FatVolumeBuilder& v) {
                                   // Overwrites a whole FAT, all sectorsPerFat sectors from fatLba
                                   // on, so the chain of each folder is garbage at once.
                                   Garbage(&v.bytes()[v.volume().fatLba * 512],
                                           v.volume().sectorsPerFat * 512, 9);
                               }},
                    DamageCase{
                        "SubfolderBeyondTheVolume",
                        [](test::FatVolumeBuilder& v) {
                            // Replaces the entry of SUB in place, at byte 96 of DOCS, with a
                            // cluster number far beyond the 100 clusters of the volume.
                            test::WriteEntry(v.cluster(10) + 96, {"SUB        ", 0x10, 5000000, 0});
                        }},
                    DamageCase{"FolderNamesItselfAsParent",
                               [](test::FatVolumeBuilder& v) { v.folderStart(11, 11); }}),
    test::CaseName());

}  // namespace
}  // namespace rekovo

namespace rekovo {
namespace {

// The parameter is true for deleted entries and false for existing ones.
class ManyEntriesPerFolder : public testing::TestWithParam<bool> {};

TEST_P(ManyEntriesPerFolder, TreeStaysLinear) {
    // Each of six levels names the next level's folder from twelve entries
    // (existing or deleted ones), all of which pass the "." / ".." check:
    // read every time, the tree would hold 12^6 nodes.
    constexpr uint32_t kLevels = 6, kCopies = 12;
    const char* entryName = GetParam() ? "\xE5UB        " : "SUB        ";
    test::FatVolumeBuilder v(VolumeKind::Fat32, 100);
    v.chain({2});
    uint32_t parent = 2;
    for (uint32_t level = 0; level < kLevels; ++level) {
        uint32_t cluster = 10 + level;
        v.chain({cluster});
        v.folderStart(cluster, level == 0 ? 0 : parent);
        // The root has no "." and "..", so its entries start at byte 0; deeper folders start at
        // 64. Twelve entries then end at 64 + 12 * 32 = 448, inside one 512-byte sector.
        uint8_t* into = level == 0 ? v.cluster(2) : v.cluster(parent) + 64;
        for (uint32_t copy = 0; copy < kCopies; ++copy)
            test::WriteEntry(into + 32 * copy, {entryName, 0x10, cluster, 0});
        parent = cluster;
    }
    RecoveryContext ctx;
    ctx.keepRunning = 1;
    v.install(ctx);
    EXPECT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    // Each level's folder is read once through an existing entry, at most
    // twice through deleted ones: at most 2 x 12 nodes per level.
    EXPECT_LE(ctx.itemTree.liveNodes(), 2u + 2 * kCopies * kLevels);
    // The deepest folder is still reached.
    bool deepest = false;
    ForEachItem(ctx.rootItem, [&](const ItemNode* node, size_t depth) {
        // The last level is cluster 15 at depth 5, since children of the root have depth 0.
        // Without this check, a scan that gave up early would pass the limit on nodes too.
        deepest = deepest || (node->key == 10 + kLevels - 1 && depth == kLevels - 1);
        return true;
    });
    EXPECT_TRUE(deepest);
}

INSTANTIATE_TEST_SUITE_P(RunScan, ManyEntriesPerFolder, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& c) {
                             return std::string(c.param ? "DeletedEntries" : "ExistingEntries");
                         });

}  // namespace
}  // namespace rekovo
