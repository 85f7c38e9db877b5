// Pictures written for a preview: into a private folder of their own, under
// the name actually written, and nothing left once removed.

#include "output/preview_picture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/scan_driver.h"
#include "output/source_guard.h"
#include "support/exercise.h"
#include "support/ntfs_builders.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Each test describes one picture with MakeFile, extracts it into base and then looks at what is
// left in base. The temporary folder belongs to the fixture object, so every test starts with an
// empty one.
class PreviewPictureFile : public testing::Test {
protected:
    test::NtfsTestVolume v{65536, 8, 4, 64};
    ItemNode node;
    std::string base = test::MakeTempDir();
    Bytes content;

    // Lays one file on the test volume and fills node by hand, with no scan. Clusters round up:
    // 9000 bytes give (9000 + 4095) / 4096 = 3. The size must be at least 1, because clusters - 1
    // is unsigned and would wrap at 0.
    void MakeFile(const std::u16string& name, uint64_t size, bool hole = false) {
        uint32_t clusters = static_cast<uint32_t>((size + 4095) / 4096);
        content.assign(size, 0);
        // The low byte of i * 7 takes all 256 values before it repeats (0, 7, 14, ... and 3 at i =
        // 37), so misplaced or zeroed bytes show up in a comparison with content.
        for (size_t i = 0; !hole && i < size; ++i) content[i] = static_cast<uint8_t>(i * 7);
        if (!hole) v.putCluster(1000, content);
        test::RecordBuilder b;
        b.standardInfo(0, 0).fileName(5, name);
        // A hole passes 0 as the start of the run and puts no data on the volume; otherwise the
        // run starts at cluster 1000, where putCluster placed the content. For 9000 bytes the last
        // cluster number is 2.
        b.nonResidentData(test::RunListBytes({{clusters, hole ? 0u : 1000u}}), size, 0,
                          clusters - 1);
        v.putRecord(40, b.build());
        // Must be the record number passed to putRecord, since the extraction finds the file
        // through this address.
        node.recordLba = v.recordLba(40);
        node.size = size;
        node.name = v.ctx.itemTree.names().keep(name);
    }
    // Counts only direct entries, so 0 means that the private folder itself is gone, not just the
    // picture in it.
    size_t EntriesInBase() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(base), fs::directory_iterator()));
    }
};

// A file that cannot be opened gives an empty result, which then fails the comparison with the
// non-empty content.
Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(PreviewPictureFile, IsWrittenIntoAPrivateFolderAndRemovedWithIt) {
    // Two full clusters and 808 bytes of a third, so equal content also shows that the tail is cut
    // at the file size.
    MakeFile(u"photo.jpg", 9000);
    PreviewPicture picture = ExtractPreviewPicture(v.ctx, node, base);
    ASSERT_EQ(picture.outcome, PreviewOutcome::Ready);
    EXPECT_EQ(fs::path(picture.folder).parent_path(), fs::path(base));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the rest of the folder name is left open.
    EXPECT_EQ(fs::path(picture.folder).filename().string().rfind("rekovo-preview-", 0), 0u);
    struct stat info {};
    ASSERT_EQ(stat(picture.folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(picture.path, picture.folder + "/photo.jpg");
    EXPECT_EQ(FileBytes(picture.path), content);
    // The context is handed back idle: no output file or folder descriptor stays in it, and the
    // running flag is down again.
    EXPECT_EQ(v.ctx.currentOutputFile, -1);
    EXPECT_EQ(v.ctx.workingFolder, -1);
    EXPECT_EQ(v.ctx.keepRunning.load(), 0u);

    // Copied first, because the removal resets the picture: its path is empty afterwards.
    std::string folder = picture.folder;
    RemovePreviewPicture(picture);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(picture.path.empty());
    EXPECT_EQ(EntriesInBase(), 0u);
}

TEST_F(PreviewPictureFile, PathNamesTheFileAsWritten) {
    // Joined unchanged to the private folder, this name would mean base itself. It is written with
    // one underscore for each dot, and path has to give that name.
    MakeFile(u"..", 100);
    PreviewPicture picture = ExtractPreviewPicture(v.ctx, node, base);
    ASSERT_EQ(picture.outcome, PreviewOutcome::Ready);
    EXPECT_EQ(picture.path, picture.folder + "/__");
    EXPECT_EQ(FileBytes(picture.path), content);
    RemovePreviewPicture(picture);
}

TEST_F(PreviewPictureFile, ANameTooLongForTheFileSystemIsShortenedAndKeepsItsType) {
    MakeFile(std::u16string(100, u'\u5199') + u".jpg", 100);  // 304 bytes in UTF-8
    PreviewPicture picture = ExtractPreviewPicture(v.ctx, node, base);
    ASSERT_EQ(picture.outcome, PreviewOutcome::Ready);
    // The + 1 steps over the slash between folder and name.
    std::string name = picture.path.substr(picture.folder.size() + 1);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
    EXPECT_EQ(FileBytes(picture.path), content);
    // Shortening a name is not an error, so no box may appear.
    EXPECT_TRUE(v.ui.messages.empty());
    RemovePreviewPicture(picture);
    EXPECT_EQ(EntriesInBase(), 0u);
}

TEST_F(PreviewPictureFile, OverTheLimitLeavesNothing) {
    // One byte above the limit, made as a hole so that no picture data has to be put on the
    // volume.
    MakeFile(u"huge.png", kPreviewLimit + 1, true);
    PreviewPicture picture = ExtractPreviewPicture(v.ctx, node, base);
    EXPECT_EQ(picture.outcome, PreviewOutcome::TooLarge);
    // With no folder reported the caller has nothing to remove, which is why RemovePreviewPicture
    // is not called here.
    EXPECT_TRUE(picture.folder.empty());
    EXPECT_EQ(EntriesInBase(), 0u);
}

TEST_F(PreviewPictureFile, AFailedWriteLeavesNothing) {
    MakeFile(u"photo.jpg", 9000);
    // Cluster 1000 at 8 sectors per cluster is sector 8000, the first sector of the data MakeFile
    // placed.
    v.faults->failRange(1000 * 8, 1, EACCES);  // a fatal read: one "Error" box
    PreviewPicture picture = ExtractPreviewPicture(v.ctx, node, base);
    EXPECT_EQ(picture.outcome, PreviewOutcome::Failed);
    EXPECT_EQ(v.ui.messages.size(), 1u);
    // No removal is called: the failing extraction has to clear away its own folder.
    EXPECT_EQ(EntriesInBase(), 0u);
    EXPECT_EQ(v.ctx.currentOutputFile, -1);
}

TEST_F(PreviewPictureFile, AMissingBaseIsShownAsAnError) {
    MakeFile(u"photo.jpg", 9000);
    // The missing folders are not created on the way; the extraction fails and says so in one box.
    PreviewPicture picture = ExtractPreviewPicture(v.ctx, node, base + "/no/such/folder");
    EXPECT_EQ(picture.outcome, PreviewOutcome::Failed);
    ASSERT_EQ(v.ui.messages.size(), 1u);
    EXPECT_EQ(v.ui.messages[0].caption, "Error");
}

// A source device that holds the base folder: the picture is refused before
// anything, even the private folder, is written there. The device node is
// made by the test for the base folder's own file system.
TEST_F(PreviewPictureFile, BaseOnTheSourceIsRefusedBeforeAnythingIsWritten) {
    MakeFile(u"photo.jpg", 9000);
    struct stat info {};
    ASSERT_EQ(stat(base.c_str(), &info), 0);
    // The node gets a folder of its own, so that base stays empty and the count at the end can be
    // 0.
    std::string nodes = test::MakeTempDir();
    std::string source = nodes + "/source";
    if (mknod(source.c_str(), S_IFBLK | 0600, info.st_dev) != 0)
        GTEST_SKIP() << "mknod: " << std::strerror(errno);
    v.ctx.partitionName = source;
    PreviewPicture picture = ExtractPreviewPicture(v.ctx, node, base);
    EXPECT_EQ(picture.outcome, PreviewOutcome::Failed);
    ASSERT_EQ(v.ui.messages.size(), 1u);
    EXPECT_EQ(v.ui.messages[0].caption, "Error");
    // Checked before the comparison below, which two empty texts would also pass.
    EXPECT_FALSE(v.ui.messages[0].text.empty());
    EXPECT_EQ(v.ui.messages[0].text, CheckDestination(base, source));
    EXPECT_EQ(EntriesInBase(), 0u);
    fs::remove_all(nodes);
}

TEST(PreviewFolder, IsInMemoryWhenTheSessionHasNoRuntimeFolder) {
    std::string runtime = test::MakeTempDir();
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(PreviewFolderBase(), runtime);
    unsetenv("XDG_RUNTIME_DIR");
    // Checked only where the system has this folder.
    if (fs::is_directory("/dev/shm")) {
        EXPECT_EQ(PreviewFolderBase(), "/dev/shm");
    }
    fs::remove_all(runtime);
}

// The source image is only read, even with the picture written beside it.
TEST(PreviewPictureSource, ImageIsLeftUntouched) {
    std::string image = test::Decompressed(test::FixturePath("fat32.img.xz"));
    std::string before = test::FileMd5(image);
    RecordingFrontend ui;
    RecoveryContext ctx;
    ctx.frontend = &ui;
    ctx.partitionName = image;
    int error = 0;
    ctx.deviceHandle = FileBlockDevice::open(image, &error);
    ASSERT_TRUE(ctx.deviceHandle);
    ASSERT_TRUE(test::LoadMounted(ctx));
    // Has to be raised before the scan; a zero here asks a running operation to stop.
    ctx.keepRunning = 1;
    ASSERT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    const ItemNode* node = test::ItemsByPath(ctx.rootItem)["Photos/IMG_0002.JPG"];
    ASSERT_NE(node, nullptr);
    // The base is the folder that holds the image. The source is a regular file and not a block
    // device, so the destination check lets it through.
    PreviewPicture picture =
        ExtractPreviewPicture(ctx, *node, fs::path(image).parent_path().string());
    ASSERT_EQ(picture.outcome, PreviewOutcome::Ready);
    EXPECT_EQ(test::FileMd5(picture.path), "1fbabd4fccc75d1d9eb9a99b0840a686");
    RemovePreviewPicture(picture);
    // Hashed after the removal, so the comparison covers the scan, the extraction and the clean-up
    // together.
    EXPECT_EQ(test::FileMd5(image), before);
}

}  // namespace
}  // namespace rekovo
