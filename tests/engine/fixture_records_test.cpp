// Every fixture image made by real tools, in process: the scan finds every
// item of its record, and each recorded file's content has the recorded MD5.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/context/recovery_context.h"
#include "engine/extract/extract_file.h"
#include "engine/extract/output_sink.h"
#include "engine/item_path.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "support/case_name.h"
#include "support/listings.h"
#include "support/recording_frontend.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// Names the fixtures that have a nonempty record, by cutting ".expected.tsv" off the file name. It
// supplies the test parameters, so a new image with its record is picked up without a change here.
std::vector<std::string> RecordedFixtures() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(test::FixturePath(""))) {
        std::string name = entry.path().filename().string();
        const std::string suffix = ".expected.tsv";
        // The length check comes first because the subtraction below it would wrap around for a
        // name shorter than the suffix.
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            !test::ReadFixtureRecord(name.substr(0, name.size() - suffix.size())).empty())
            names.push_back(name.substr(0, name.size() - suffix.size()));
    }
    // A directory is iterated in no particular order; sorting keeps the order of the tests stable.
    std::sort(names.begin(), names.end());
    return names;
}

// MD5 of every file in `folder` by its name, from one md5sum run.
std::map<std::string, std::string> Md5sOf(const std::string& folder) {
    std::string out;
    // The zero-terminated names survive spaces and line breaks, and -r keeps md5sum from running,
    // and reading standard input, when the folder is empty.
    EXPECT_EQ(test::RunCommand("cd " + test::ShellQuote(folder) +
                                   " && find . -type f -print0 | xargs -0r md5sum",
                               &out),
              0);
    std::map<std::string, std::string> sums;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (line.size() > 36) sums[line.substr(36)] = line.substr(0, 32);  // "<md5>  ./<name>"
    return sums;
}

class RecordedImages : public testing::TestWithParam<std::string> {};

TEST_P(RecordedImages, ScanFindsEveryRecordedItemWithItsContent) {
    const std::string& name = GetParam();
    RecoveryContext ctx;
    RecordingFrontend ui;
    ctx.frontend = &ui;
    ASSERT_EQ(OpenVolume(ctx, test::Decompressed(test::FixturePath(name + ".img.xz"))).status,
              OpenStatus::Opened);
    ASSERT_EQ(RunScan(ctx, DriveSource::Mounted), OperationOutcome::Completed);
    const std::string folder = test::MakeTempDir();
    std::map<std::string, std::string> expectedMd5;  // by file name in `folder`
    for (const test::RecordLine& r : test::ReadFixtureRecord(name)) {
        const ItemNode* node = FindItemByPath(ctx.rootItem, r.path);
        ASSERT_NE(node, nullptr) << name << ": " << r.path;
        EXPECT_EQ(node->isFolder() ? "d" : "f", r.kind) << r.path;
        EXPECT_EQ(node->isPresent() ? "existing" : "deleted", r.state) << r.path;
        EXPECT_EQ(node->isFolder() ? 0 : node->size, r.size) << r.path;
        if (node->isFolder() || r.md5 == "-") continue;
        // Files are numbered "0", "1" and so on, taken from the map's size before the insertion
        // below. Recorded paths may hold slashes or repeat a name, which would not work as file
        // names in one folder.
        const std::string file = std::to_string(expectedMd5.size());
        expectedMd5[file] = r.md5 + " " + r.path;
        BufferOutputSink content;
        ctx.currentFileBytes = 0;
        EXPECT_EQ(ExtractFile(ctx, *node, content), ExtractResult::Written) << r.path;
        std::string bytes(content.bytes.begin(), content.bytes.end());
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before Md5sOf reads it.
        std::ofstream(folder + "/" + file, std::ios::binary) << bytes;
    }
    EXPECT_TRUE(ui.messages.empty());
    const std::map<std::string, std::string> sums = Md5sOf(folder);
    for (const auto& [file, want] : expectedMd5) {
        auto got = sums.find(file);
        ASSERT_NE(got, sums.end()) << want;
        // The expected value is the MD5, a space and the path. Putting the path behind the
        // computed sum as well makes a mismatch name its file.
        EXPECT_EQ(got->second + want.substr(32), want);
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Records, RecordedImages, testing::ValuesIn(RecordedFixtures()),
                         test::StringCaseName());

}  // namespace
}  // namespace rekovo
