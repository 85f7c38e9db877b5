// The hostile NTFS images (make-hostile-ntfs-fixtures.sh: a $MFT whose
// attribute list names one extent thousands of times, a $MFT of 171 runs
// over the whole volume, a resident file whose list names its data 14 times)
// scanned and read through rekovo-cli: the scan ends promptly, every file of
// the clean volume is listed once, and cat gives each file's bytes, no more.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/case_name.h"
#include "support/listings.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// A clean scan of these 2 MB images takes a fraction of a second; one that
// reads the volume once per repeated entry takes minutes, and `timeout` makes
// that a failure instead of a hung test.
const std::string kTimeout = "timeout 20 ";

class HostileNtfsImages : public testing::TestWithParam<std::string> {};

TEST_P(HostileNtfsImages, ScanEndsListingEveryFileOnceAndCatGivesItsBytes) {
    const std::string& name = GetParam();
    const std::string image = test::Decompressed(test::FixturePath(name + ".img.xz"));
    std::string out, err;
    ASSERT_EQ(
        test::RunCommand(kTimeout + test::Cli() + " scan " + test::ShellQuote(image), &out, &err),
        0)
        << err;
    std::multimap<std::string, test::ListedItem> listed;
    for (const test::ListedItem& item : test::ParseScanListing(out))
        listed.emplace(item.path, item);
    for (const auto& [path, item] : listed) EXPECT_EQ(listed.count(path), 1u) << path;

    const std::vector<test::RecordLine> record = test::ReadFixtureRecord(name);
    ASSERT_FALSE(record.empty());
    const std::string folder = test::MakeTempDir();
    for (const test::RecordLine& r : record) {
        auto found = listed.find(r.path);
        ASSERT_NE(found, listed.end()) << r.path;
        EXPECT_EQ(found->second.kind, r.kind) << r.path;
        EXPECT_EQ(found->second.state, r.state) << r.path;
        EXPECT_EQ(found->second.size, r.size) << r.path;
        if (r.kind != "f" || r.md5 == "-") continue;
        const std::string copy = folder + "/content";
        EXPECT_EQ(
            test::RunCommand(kTimeout + test::Cli() + " cat " + test::ShellQuote(image) + " " +
                                 test::ShellQuote(r.path) + " > " + test::ShellQuote(copy),
                             &out, &err),
            0)
            << r.path << ": " << err;
        EXPECT_EQ(fs::file_size(copy), r.size) << r.path;
        EXPECT_EQ(test::FileMd5(copy), r.md5) << r.path;
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HostileNtfsImages,
                         testing::Values("hostile-mft-extent-repeated", "hostile-mft-171-runs",
                                         "hostile-resident-repeated"),
                         test::StringCaseName());

}  // namespace
}  // namespace rekovo
