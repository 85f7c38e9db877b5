// rekovo-cli recover on the fixture images, as a user runs it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

#include "output/output_name.h"
#include "support/listings.h"
#include "support/save_tree.h"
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

// MD5 of every file below `folder`, by path relative to it, in one md5sum
// run (NUL-separated, so any name comes through).
std::map<std::string, std::string> TreeMd5s(const std::string& folder) {
    std::string out;
    test::RunCommand("cd " + test::ShellQuote(folder) + " && find . -type f -print0 | xargs -0 -r md5sum -z",
                     &out);
    std::map<std::string, std::string> sums;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\0', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        if (line.size() > 34) sums[line.substr(34)] = line.substr(0, 32);  // "md5  ./path"
        start = end + 1;
    }
    return sums;
}

struct ZipEntry {
    uint64_t size = 0;
    uint32_t crc = 0;
};

// Size and CRC of every entry, from the archive's central directory.
std::map<std::string, ZipEntry> ZipEntries(const std::string& archive) {
    std::map<std::string, ZipEntry> entries;
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip) return entries;
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        entries[name] = {info.uncompressed_size, static_cast<uint32_t>(info.crc)};
    }
    unzClose(zip);
    return entries;
}

uint32_t FileCrc(const std::string& path) {
    std::string bytes = test::ReadWholeFile(path);
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

struct RoundTripCase {
    std::string image;
    bool deletedOnly;
    bool zip;
};

std::vector<RoundTripCase> RoundTripCases() {
    std::vector<RoundTripCase> cases;
    for (const auto& entry : fs::directory_iterator(test::FixturePath(""))) {
        std::string name = entry.path().filename().string();
        const std::string suffix = ".expected.tsv";
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        name.resize(name.size() - suffix.size());
        if (!fs::exists(test::FixturePath(name + ".img.xz")) || test::ReadFixtureRecord(name).empty())
            continue;  // a disk, or a volume this program refuses
        for (bool deletedOnly : {false, true})
            for (bool zip : {false, true}) cases.push_back({name, deletedOnly, zip});
    }
    std::sort(cases.begin(), cases.end(), [](const RoundTripCase& a, const RoundTripCase& b) {
        return std::tie(a.image, a.deletedOnly, a.zip) < std::tie(b.image, b.deletedOnly, b.zip);
    });
    return cases;
}

class RecoverRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// One recover per image and mode; every file of the record comes back with
// its exact bytes, and the image is not changed.
TEST_P(RecoverRoundTrip, EveryRecordedFileComesBackByteIdentical) {
    const RoundTripCase& c = GetParam();
    std::string image = test::Decompressed(test::FixturePath(c.image + ".img.xz"));
    std::string before = test::FileMd5(image);
    std::string out = test::MakeTempDir();
    std::string err;
    std::string options = std::string(c.deletedOnly ? "--deleted" : "") + (c.zip ? " --zip" : "");
    ASSERT_EQ(Recover(image, out, options, &err), 0) << err;
    EXPECT_NE(err.find("Saving operation completed successfully"), std::string::npos) << err;
    std::string files = out;
    std::map<std::string, ZipEntry> entries;
    if (c.zip) {
        entries = ZipEntries(out + "/VTR.zip");
        files = out + "/unzipped";
        std::string unzipOut;
        // unzip checks every entry's CRC as it extracts.
        ASSERT_EQ(test::RunCommand("unzip -q " + test::ShellQuote(out + "/VTR.zip") + " -d " +
                                       test::ShellQuote(files),
                                   &unzipOut),
                  0);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(out)) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"VTR.zip", "unzipped"})) << "only the archive is left";
    }
    std::map<std::string, std::string> sums = TreeMd5s(files);
    auto dates = c.zip ? std::map<std::string, std::string>{} : AccessedDates(image);
    size_t checked = 0;
    for (const test::RecordLine& r : test::ReadFixtureRecord(c.image)) {
        std::string path = files + "/" + r.path;
        bool wanted = !c.deletedOnly || r.state == "deleted";
        if (r.kind == "d") {
            if (wanted) {
                EXPECT_TRUE(fs::is_directory(path)) << r.path;
            }
            continue;
        }
        EXPECT_EQ(fs::exists(path), wanted) << r.path;
        if (!wanted || r.md5 == "-") continue;
        ++checked;
        EXPECT_EQ(sums["./" + r.path], r.md5) << r.path;
        if (c.zip) {
            auto entry = entries.find(r.path);
            ASSERT_NE(entry, entries.end()) << r.path;
            EXPECT_EQ(entry->second.size, r.size) << r.path;
            EXPECT_EQ(entry->second.crc, FileCrc(path)) << r.path;
        } else if (dates[r.path] != "-") {
            EXPECT_EQ(UtcDate(path), dates[r.path] + " 00:00:00") << r.path;
        }
    }
    EXPECT_GT(checked, 0u);
    EXPECT_EQ(test::FileMd5(image), before);
    fs::remove_all(out);
}

INSTANTIATE_TEST_SUITE_P(Images, RecoverRoundTrip, testing::ValuesIn(RoundTripCases()),
                         [](const testing::TestParamInfo<RoundTripCase>& c) {
                             std::string id;
                             for (char ch : c.param.image) id += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return id + (c.param.deletedOnly ? "_deleted" : "_all") +
                                    (c.param.zip ? "_zip" : "_plain");
                         });

class LongNames : public testing::TestWithParam<std::string> {};

// 100 x U+65E5 and "-1.txt": 306 bytes in UTF-8, more than Linux allows.
TEST_P(LongNames, AreSavedShortenedAndListed) {
    std::string image = test::Decompressed(test::FixturePath(GetParam() + ".img.xz"));
    std::string before = test::FileMd5(image);
    std::string stem;
    for (int i = 0; i < 100; ++i) stem += "\xE6\x97\xA5";
    const std::pair<std::string, std::string> files[] = {
        {stem + "-1.txt", "first file with a long name\n"},
        {stem + "-2.txt", "second file with a long name\n"}};
    for (const char* options : {"", "--zip"}) {
        std::string out = test::MakeTempDir();
        std::string err;
        EXPECT_EQ(Recover(image, out, options, &err), 0) << err;
        EXPECT_NE(err.find("Saved under a shorter name (2):"), std::string::npos) << err;
        std::string folder = out;
        if (*options) {
            folder = out + "/unzipped";
            std::string unzipOut;
            ASSERT_EQ(test::RunCommand("unzip -q " + test::ShellQuote(out + "/VTR.zip") + " -d " +
                                           test::ShellQuote(folder),
                                       &unzipOut),
                      0);
        }
        for (const auto& [name, content] : files) {
            std::string saved = FitOutputName(name);
            EXPECT_LE(saved.size(), 255u);
            EXPECT_EQ(saved.substr(saved.size() - 4), ".txt");
            EXPECT_NE(err.find("  " + name + " -> " + saved + "\n"), std::string::npos) << err;
            EXPECT_EQ(test::ReadWholeFile(folder + "/" + saved), content) << options;
        }
        EXPECT_NE(FitOutputName(files[0].first), FitOutputName(files[1].first));
        fs::remove_all(out);
    }
    EXPECT_EQ(test::FileMd5(image), before);
}

INSTANTIATE_TEST_SUITE_P(Images, LongNames, testing::Values("long-names-fat", "long-names-ntfs"),
                         [](const testing::TestParamInfo<std::string>& c) {
                             return c.param.substr(c.param.rfind('-') + 1);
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
