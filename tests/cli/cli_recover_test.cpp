// rekovo-cli recover on the fixture images, as a user runs it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/listings.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// path -> accessed date ("YYYY-MM-DD" or "-") from the scan listing.
std::map<std::string, std::string> AccessedDates(const std::string& image) {
    std::map<std::string, std::string> dates;
    for (const test::ListedItem& item : test::ScanListing(image)) dates.emplace(item.path, item.accessed);
    return dates;
}

int Recover(const std::string& image, const std::string& to, const std::string& options,
            std::string* err = nullptr) {
    std::string out;
    return test::RunCommand(test::Cli() + " recover " + test::ShellQuote(image) + " --to " +
                                test::ShellQuote(to) + " " + options + " </dev/null",
                            &out, err);
}

std::string UtcDate(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return "missing";
    std::tm t{};
    gmtime_r(&info.st_mtim.tv_sec, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
    return text;
}

struct RoundTripCase {
    std::string image;
    bool deletedOnly;
};

class RecoverRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RecoverRoundTrip, EveryRecordedFileComesBackByteIdentical) {
    const RoundTripCase& c = GetParam();
    std::string image = test::Decompressed(test::FixturePath(c.image + ".img.xz"));
    std::string before = test::FileMd5(image);
    std::string out = test::MakeTempDir();
    std::string err;
    ASSERT_EQ(Recover(image, out, c.deletedOnly ? "--deleted" : "", &err), 0) << err;
    EXPECT_NE(err.find("Saving operation completed successfully"), std::string::npos);
    auto dates = AccessedDates(image);
    for (const test::RecordLine& r : test::ReadFixtureRecord(c.image)) {
        std::string path = out + "/" + r.path;
        bool wanted = !c.deletedOnly || r.state == "deleted";
        if (r.kind == "d") {
            if (wanted) {
                EXPECT_TRUE(fs::is_directory(path)) << r.path;
            }
            continue;
        }
        EXPECT_EQ(fs::exists(path), wanted) << r.path;
        if (!wanted || r.md5 == "-") continue;
        EXPECT_EQ(test::FileMd5(path), r.md5) << r.path;
        if (dates[r.path] != "-") {
            EXPECT_EQ(UtcDate(path), dates[r.path] + " 00:00:00") << r.path;
        }
    }
    EXPECT_EQ(test::FileMd5(image), before);
    fs::remove_all(out);
}

INSTANTIATE_TEST_SUITE_P(Images, RecoverRoundTrip,
                         testing::Values(RoundTripCase{"sample", false}, RoundTripCase{"sample", true},
                                         RoundTripCase{"fat16-16m", false},
                                         RoundTripCase{"fat16-64m", false},
                                         RoundTripCase{"fat16-64m", true},
                                         RoundTripCase{"fat32", false}, RoundTripCase{"fat32", true}),
                         [](const testing::TestParamInfo<RoundTripCase>& c) {
                             std::string id;
                             for (char ch : c.param.image) id += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return id + (c.param.deletedOnly ? "_deleted" : "_all");
                         });

class RecoverSample : public testing::Test {
protected:
    std::string image = test::Decompressed(test::FixturePath("sample.img.xz"));
    std::string out = test::MakeTempDir();
    ~RecoverSample() override { fs::remove_all(out); }
};

TEST_F(RecoverSample, SelectExcludeAndZip) {
    ASSERT_EQ(Recover(image, out, "--select 'documents/*' --exclude TXT --zip"), 0);
    std::string list;
    ASSERT_EQ(test::RunCommand("unzip -Z1 " + test::ShellQuote(out + "/VTR.zip"), &list), 0);
    EXPECT_EQ(list, "Documents/\nDocuments/Taxes 2023/\nDocuments/Taxes 2023/Bank Statement March.csv\n");
    std::string md5;
    ASSERT_EQ(test::RunCommand("unzip -p " + test::ShellQuote(out + "/VTR.zip") +
                                   " 'Documents/Taxes 2023/Bank Statement March.csv' | md5sum",
                               &md5),
              0);
    EXPECT_EQ(md5.substr(0, 32), "80f0743ebaa95f5878d1cb05c86c3beb");
}

TEST_F(RecoverSample, CollisionPolicies) {
    ASSERT_EQ(Recover(image, out, "--select Music"), 0);
    ASSERT_EQ(Recover(image, out, "--select Music --on-collision skip"), 0);
    ASSERT_EQ(Recover(image, out, "--select Music"), 0);  // ask, but stdin is no terminal
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
    ASSERT_EQ(Recover(image, out, "--select Music --on-collision rename"), 0);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "Music");
    EXPECT_NE(names[0], "Music");
    EXPECT_EQ(names[0].substr(names[0].size() - 5), "Music");  // the key in front
    EXPECT_TRUE(fs::exists(out + "/" + names[0] + "/Guitar Practice.mp3"));
}

TEST_F(RecoverSample, FailedWriteEndsWithCodeOneAndNoSuccess) {
    std::string err;
    std::string command = "trap '' XFSZ; ulimit -f 8; " + test::Cli() + " recover " +
                          test::ShellQuote(image) + " --to " + test::ShellQuote(out) + " </dev/null";
    std::string stdoutText;
    EXPECT_EQ(test::RunCommand("sh -c " + test::ShellQuote(command), &stdoutText, &err), 1);
    EXPECT_EQ(err.find("completed successfully"), std::string::npos) << err;
    EXPECT_NE(err.find("Saving operation ended early"), std::string::npos) << err;
}

TEST_F(RecoverSample, BadUsage) {
    for (const char* options : {"--on-collision maybe", "--found 7", "--select 'nothing*'"}) {
        std::string err;
        EXPECT_NE(Recover(image, out, options, &err), 0) << options;
    }
    std::string outText;
    EXPECT_EQ(test::RunCommand(test::Cli() + " recover " + test::ShellQuote(image), &outText), 2);
}

}  // namespace
}  // namespace rekovo
