#include "engine/fat/folder_walk.h"

#include <gtest/gtest.h>

#include "engine/context/recovery_context.h"
#include "engine/item_walk.h"
#include "engine/scan_driver.h"
#include "engine/utf8.h"
#include "support/fat_builder.h"

namespace rekovo {
namespace {

// "path flags" of every item below the root, "Lost" left out.
std::vector<std::string> Listing(const RecoveryContext& ctx) {
    std::vector<std::string> lines;
    std::vector<std::string> folders;
    ForEachItem(ctx.rootItem, [&](const ItemNode* node, size_t depth) {
        folders.resize(depth);
        std::string path;
        for (const std::string& f : folders) path += f + "/";
        path += Utf16ToUtf8(node->name);
        folders.push_back(Utf16ToUtf8(node->name));
        if (path != "Lost") lines.push_back(path + " " + std::to_string(node->flags));
        return true;
    });
    return lines;
}

std::vector<std::string> ScanMounted(test::FatVolumeBuilder& v) {
    test::VolumeContext run(v);
    EXPECT_EQ(RunScan(run.ctx, DriveSource::Mounted), OperationOutcome::Completed);
    return Listing(run.ctx);
}

// A renamed folder leaves deleted entries that name its cluster. Children
// are visited newest entry first, so both deleted entries come before the
// live one: the live folder is still read, and its file is existing.
TEST(WalkFolders, LiveFolderIsReadAfterItsDeletedDuplicates) {
    test::FatVolumeBuilder v(VolumeKind::Fat32, 100);
    v.chain({2});
    v.chain({10});
    v.chain({11});
    test::WriteEntry(v.cluster(2), {"NEWNAME    ", 0x10, 10, 0});
    test::WriteEntry(v.cluster(2) + 32, {"\xE5"
                                         "LDNAME1    ",
                                         0x10, 10, 0});
    test::WriteEntry(v.cluster(2) + 64, {"\xE5"
                                         "LDNAME2    ",
                                         0x10, 10, 0});
    v.folderStart(10, 0);
    test::WriteEntry(v.cluster(10) + 64, {"FILE    TXT", 0x20, 11, 100});
    EXPECT_EQ(ScanMounted(v),
              (std::vector<std::string>{"XLDNAME2 2", "XLDNAME2/FILE.TXT 0", "XLDNAME1 2",
                                        "XLDNAME1/FILE.TXT 0", "NEWNAME 3", "NEWNAME/FILE.TXT 1"}));
}

// An existing folder's clusters are its own: a ".." that names the folder
// itself with another date does not hide what it holds. The same folder
// deleted is held to its dot entries.
TEST(WalkFolders, ExistingFolderWithDamagedDotEntriesIsRead) {
    for (bool deleted : {false, true}) {
        test::FatVolumeBuilder v(VolumeKind::Fat32, 100);
        v.chain({2});
        v.chain({10});
        v.chain({11});
        v.chain({12});
        test::WriteEntry(v.cluster(2), {deleted ? "\xE5OCS       " : "DOCS       ", 0x10, 10, 0});
        v.folderStart(10, 10, test::kTestDate + 1);
        test::WriteEntry(v.cluster(10) + 64, {"SUB        ", 0x10, 11, 0});
        v.folderStart(11, 10);
        test::WriteEntry(v.cluster(11) + 64, {"FILE    TXT", 0x20, 12, 100});
        const std::vector<std::string> expected =
            deleted ? std::vector<std::string>{"XOCS 2"}
                    : std::vector<std::string>{"DOCS 3", "DOCS/SUB 3", "DOCS/SUB/FILE.TXT 1"};
        EXPECT_EQ(ScanMounted(v), expected) << (deleted ? "deleted" : "existing");
    }
}

// Existing entries that lead back to a folder above, through dot entries
// that do not say so: each folder is read once, and the walk ends.
TEST(WalkFolders, LoopThroughExistingEntriesEnds) {
    test::FatVolumeBuilder v(VolumeKind::Fat32, 100);
    v.chain({2});
    v.chain({10});
    v.chain({11});
    test::WriteEntry(v.cluster(2), {"A          ", 0x10, 10, 0});
    v.folderStart(10, 11);
    test::WriteEntry(v.cluster(10) + 64, {"B          ", 0x10, 11, 0});
    v.folderStart(11, 10);
    test::WriteEntry(v.cluster(11) + 64, {"BACK       ", 0x10, 10, 0});
    EXPECT_EQ(ScanMounted(v), (std::vector<std::string>{"A 3", "A/B 3", "A/B/BACK 3"}));
}

}  // namespace
}  // namespace rekovo
