// The condition of deleted files from the command line, on images made by
// mtools, ntfs-3g and exfat-fuse where newer files took the clusters of
// deleted ones; the truth is the fixture's record, from The Sleuth Kit's
// view of the allocation.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

struct Expected {
    std::string name;  // the last name of the path
    std::string condition;
    std::string inUse;
    std::string total;
};

std::vector<Expected> ReadRecord(const std::string& image) {
    std::ifstream in(test::FixturePath(image + ".condition.tsv"));
    std::vector<Expected> rows;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        Expected e;
        std::string path;
        std::getline(fields, path, '\t');
        std::getline(fields, e.condition, '\t');
        std::getline(fields, e.inUse, '\t');
        std::getline(fields, e.total, '\t');
        e.name = path.substr(path.rfind('/') + 1);
        rows.push_back(e);
    }
    return rows;
}

std::string RunCli(const std::string& arguments, int expectedCode) {
    std::string out;
    EXPECT_EQ(test::RunCommand(test::Cli() + " " + arguments, &out), expectedCode) << arguments;
    return out;
}

// The JSON object of the file with this last name.
std::string JsonItem(const std::string& json, const std::string& name) {
    const size_t at = json.find("/" + name + "\",\"key\"");
    if (at == std::string::npos) return "";
    const size_t begin = json.rfind('{', at);
    return json.substr(begin, json.find('}', at) - begin + 1);
}

class CliCondition : public testing::TestWithParam<const char*> {};

TEST_P(CliCondition, JsonAndTheSeventhFieldGiveEachDeletedFilesCondition) {
    const std::string image =
        test::Decompressed(test::FixturePath(std::string(GetParam()) + ".img.xz"));
    const std::vector<Expected> record = ReadRecord(GetParam());
    ASSERT_GE(record.size(), 4u);
    const std::string json = RunCli("scan --json " + test::ShellQuote(image), 0);
    const std::string tsv = RunCli("scan --deleted --condition " + test::ShellQuote(image), 0);
    for (const Expected& e : record) {
        const std::string item = JsonItem(json, e.name);
        EXPECT_NE(item.find("\"condition\":\"" + e.condition + "\",\"clustersInUse\":" + e.inUse +
                            ",\"clusters\":" + e.total + "}"),
                  std::string::npos)
            << e.name << ": " << item;
        EXPECT_NE(tsv.find("/" + e.name + "\t" + e.condition + "\n"), std::string::npos) << tsv;
    }
    // Existing files carry no condition, and the plain listing keeps six fields.
    EXPECT_EQ(JsonItem(json, "Newer Whole.bin").find("condition"), std::string::npos);
    const std::string plain = RunCli("scan --deleted " + test::ShellQuote(image), 0);
    EXPECT_NE(plain.find("Half Overwritten.bin\n"), std::string::npos) << plain;
}

// The save report names the saved files that are not good with their
// counts; --skip-overwritten leaves the wholly overwritten one out.
// The report, on the terminal's error stream. exFAT saves a deleted file
// only up to the first cluster in use, so that run ends incomplete.
std::string Recover(const std::string& options, const std::string& image) {
    std::string out, err;
    const int code = test::RunCommand(
        test::Cli() + " recover --deleted " + options + " " + test::ShellQuote(image), &out, &err);
    EXPECT_TRUE(code == 0 || code == 1) << err;
    return out + err;
}

TEST_P(CliCondition, RecoverReportsOverwrittenFilesAndCanSkipThem) {
    const std::string image =
        test::Decompressed(test::FixturePath(std::string(GetParam()) + ".img.xz"));
    const std::string folder = test::MakeTempDir();
    std::string report = Recover("--to " + test::ShellQuote(folder + "/all"), image);
    EXPECT_NE(
        report.find(
            "Half Overwritten.bin: saved, but 4 of its 8 clusters now belong to other files\n"),
        std::string::npos)
        << report;
    EXPECT_NE(
        report.find(
            "Wholly Overwritten.bin: saved, but 8 of its 8 clusters now belong to other files\n"),
        std::string::npos)
        << report;
    EXPECT_EQ(report.find("Untouched.bin:"), std::string::npos) << report;

    report = Recover("--skip-overwritten --to " + test::ShellQuote(folder + "/some"), image);
    size_t files = 0, wholly = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder + "/some")) {
        if (!entry.is_regular_file()) continue;
        ++files;
        if (entry.path().filename() == "Wholly Overwritten.bin") ++wholly;
    }
    EXPECT_EQ(wholly, 0u);
    EXPECT_GE(files, 3u);
    EXPECT_NE(report.find("Half Overwritten.bin: saved, but 4 of its 8"), std::string::npos)
        << report;
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(RealTools, CliCondition,
                         testing::Values("condition-fat16", "condition-ntfs", "condition-exfat"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             return name.substr(name.find('-') + 1);
                         });

}  // namespace
}  // namespace rekovo
