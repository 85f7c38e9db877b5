// exFAT volumes from the command line: a deleted fragmented file whose FAT
// chain was cleared, and an exFAT partition on a whole disk whose partition
// table is gone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/context/recovery_context.h"
#include "engine/fat/cluster_chain.h"
#include "engine/item_path.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

const char* const kFragmentedDeleted = "Fragmented Deleted.bin";

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string RunCli(const std::string& arguments, int expectedCode, std::string* err = nullptr) {
    std::string out;
    EXPECT_EQ(test::RunCommand(test::Cli() + " " + arguments, &out, err), expectedCode)
        << arguments;
    return out;
}

// A copy of exfat-512 whose deleted fragmented file has its FAT entries
// cleared, as exfat-fuse leaves a deleted file (the fixture writes them back,
// as other drivers leave them). Returns the file's clusters.
std::vector<uint32_t> ClearChainInCopy(const std::string& image, const std::string& copy) {
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    EXPECT_EQ(OpenVolume(ctx, image).status, OpenStatus::Opened);
    EXPECT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    const ItemNode* file = FindItemByPath(ctx.rootItem, kFragmentedDeleted);
    EXPECT_NE(file, nullptr);
    if (!file) return {};
    BuildClusterChain(ctx, file->key);
    const std::vector<uint32_t> chain = ctx.clusterChain;
    std::vector<uint8_t> bytes = ReadFile(image);
    const uint64_t fat = ctx.volume.fatLba * ctx.volume.bytesPerSector;
    for (uint32_t cluster : chain)
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(fat + 4 * cluster), 4, 0);
    WriteFile(copy, bytes);
    return chain;
}

// The chain gone, the file is read from its first cluster on, as far as the
// clusters are free: the next one is another file's, so only the first comes
// back, and the save says the file is cut short.
TEST(CliExfat, DeletedFragmentedFileWithItsChainClearedIsSavedShort) {
    const std::string image = test::Decompressed(test::FixturePath("exfat-512.img.xz"));
    const std::string folder = test::MakeTempDir();
    const std::string copy = folder + "/cleared.img";
    const std::vector<uint32_t> chain = ClearChainInCopy(image, copy);
    ASSERT_EQ(chain.size(), 5u);
    ASSERT_NE(chain[1], chain[0] + 1) << "the file is fragmented";
    const std::string before = test::FileMd5(copy);

    const std::string whole =
        RunCli("cat " + test::ShellQuote(image) + " " + test::ShellQuote(kFragmentedDeleted), 0);
    ASSERT_EQ(whole.size(), 20480u);
    const std::string listing = RunCli("scan " + test::ShellQuote(copy) + " --deleted", 0);
    EXPECT_NE(listing.find("f\tdeleted\t20480\t"), std::string::npos) << listing;
    std::string catErr;
    const std::string cut = RunCli(
        "cat " + test::ShellQuote(copy) + " " + test::ShellQuote(kFragmentedDeleted), 1, &catErr);
    EXPECT_EQ(cut, whole.substr(0, 4096));
    EXPECT_NE(catErr.find("only 4096 of the 20480 bytes of Fragmented Deleted.bin were found"),
              std::string::npos)
        << catErr;

    for (const char* zip : {"", " --zip"}) {
        const std::string out = folder + "/out" + (*zip ? "-zip" : "");
        std::string err;
        RunCli("recover " + test::ShellQuote(copy) + " --to " + test::ShellQuote(out) +
                   " --select " + test::ShellQuote(kFragmentedDeleted) + zip,
               1, &err);
        EXPECT_NE(err.find(std::string(kFragmentedDeleted) + ": cut short at 4096 of 20480 bytes"),
                  std::string::npos)
            << err;
        if (!*zip) {
            EXPECT_EQ(fs::file_size(out + "/" + kFragmentedDeleted), 4096u);
        }
    }
    EXPECT_EQ(test::FileMd5(copy), before);
    fs::remove_all(folder);
}

// A whole disk: 1 MiB before the exFAT volume, whose partition table is
// zeros, and 1 MiB after it.
std::string DiskAround(const std::string& volume, const std::string& folder, bool wipeBootSector) {
    std::vector<uint8_t> bytes(1 << 20, 0);
    std::vector<uint8_t> inner = ReadFile(volume);
    if (wipeBootSector) std::fill_n(inner.begin(), 512, 0);
    bytes.insert(bytes.end(), inner.begin(), inner.end());
    bytes.resize(bytes.size() + (1 << 20), 0);
    const std::string disk = folder + "/disk.img";
    WriteFile(disk, bytes);
    return disk;
}

// The search finds the exFAT volume (by its boot region, or by its backup
// when the first is wiped), and the found drive lists what the volume does.
TEST(CliExfat, LostPartitionIsFoundAndScanned) {
    const std::string image = test::Decompressed(test::FixturePath("exfat-512.img.xz"));
    const std::string mounted = RunCli("scan " + test::ShellQuote(image), 0);
    for (bool wipe : {false, true}) {
        const std::string folder = test::MakeTempDir();
        const std::string disk = DiskAround(image, folder, wipe);
        const std::string found = RunCli("search " + test::ShellQuote(disk) + " --json", 0);
        EXPECT_NE(found.find("\"exFAT\""), std::string::npos) << found;
        EXPECT_EQ(found.find("Lost logical drive 1"), std::string::npos)
            << "one drive, found once: " << found;
        EXPECT_EQ(RunCli("scan " + test::ShellQuote(disk) + " --found 0", 0), mounted)
            << "wiped: " << wipe;
        fs::remove_all(folder);
    }
}

// A disk of 4 KiB sectors: found at that sector size only.
TEST(CliExfat, LostPartitionOf4KiBSectorsIsFoundAtThatSize) {
    const std::string image = test::Decompressed(test::FixturePath("exfat-4kn.img.xz"));
    const std::string mounted = RunCli("scan " + test::ShellQuote(image), 0);
    const std::string folder = test::MakeTempDir();
    const std::string disk = DiskAround(image, folder, false);
    const std::string found =
        RunCli("search " + test::ShellQuote(disk) + " --sector-size 4096 --json", 0);
    EXPECT_NE(found.find("\"exFAT\""), std::string::npos) << found;
    EXPECT_EQ(RunCli("scan " + test::ShellQuote(disk) + " --sector-size 4096 --found 0", 0),
              mounted);
    // Read as 512-byte sectors, the boot sector's own size does not match.
    RunCli("search " + test::ShellQuote(disk), 1);
    fs::remove_all(folder);
}

// The drive list names both file systems as the drive page does.
TEST(CliExfat, DrivesNamesExfatAndFat12) {
    const std::string exfat = test::Decompressed(test::FixturePath("exfat-4kn.img.xz"));
    const std::string fat12 = test::Decompressed(test::FixturePath("fat12-floppy.img.xz"));
    const std::string listing =
        RunCli("drives " + test::ShellQuote(exfat) + " " + test::ShellQuote(fat12), 0);
    EXPECT_NE(listing.find(exfat + "\texFAT\t"), std::string::npos) << listing;
    EXPECT_NE(listing.find(fat12 + "\tFAT12\t"), std::string::npos) << listing;
}

}  // namespace
}  // namespace rekovo
