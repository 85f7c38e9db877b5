// rekovo-cli recover on the fixture images, as a user runs it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "output/output_name.h"
#include "support/listings.h"
#include "support/save_tree.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

std::string Unescaped(const std::string& listed);

// path -> accessed date ("YYYY-MM-DD" or "-") from the scan listing.
std::map<std::string, std::string> AccessedDates(const std::string& image) {
    std::map<std::string, std::string> dates;
    for (const test::ListedItem& item : test::ScanListing(image))
        dates.emplace(Unescaped(item.path), item.accessed);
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
    test::RunCommand(
        "cd " + test::ShellQuote(folder) + " && find . -type f -print0 | xargs -0 -r md5sum -z",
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
    uint64_t size = 0;     // from the central directory
    uint32_t crc = 0;      // from the central directory
    uint32_t dataCrc = 0;  // of the bytes read back
    std::string copy;      // where the bytes were written, relative to the copies' folder
};

// Every file entry of the archive: its recorded size and CRC, and its bytes
// read back (minizip checks them against the CRC) into `copies` under a
// plain name, since tools that extract archives drop control characters
// from names.
std::map<std::string, ZipEntry> ReadZip(const std::string& archive, const std::string& copies) {
    std::map<std::string, ZipEntry> entries;
    unzFile zip = unzOpen64(archive.c_str());
    if (!zip) return entries;
    fs::create_directories(copies);
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            break;
        std::string entryName = name;
        if (entryName.empty() || entryName.back() == '/') continue;
        ZipEntry entry{info.uncompressed_size, static_cast<uint32_t>(info.crc), 0,
                       "./" + std::to_string(entries.size())};
        std::string bytes;
        EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_OK) << entryName;
        char buffer[65536];
        for (int got; (got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, got);
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << entryName << ": CRC";
        entry.dataCrc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                                    static_cast<uInt>(bytes.size())));
        std::ofstream(copies + "/" + entry.copy, std::ios::binary) << bytes;
        entries[entryName] = entry;
    }
    unzClose(zip);
    return entries;
}

// A fixture volume and the files it is known to hold.
struct RoundTripCase {
    std::string name;   // for the test's name
    std::string image;  // below tests/fixtures, xz-compressed
    std::string record;
    bool deletedOnly;
    bool zip;
    std::string found = "";  // a disk: the number of the lost drive to save from
};

// The listing's escapes (\t, \n, \r, \\) undone.
std::string Unescaped(const std::string& listed) {
    std::string path;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (listed[i] != '\\' || i + 1 == listed.size()) {
            path += listed[i];
            continue;
        }
        char c = listed[++i];
        path += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return path;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

// The record of a case: NAME.expected.tsv (kind state size md5 path); the
// names image's listing (kind size md5 path, escaped, all existing); a peer
// tool's listing of the Windows-made images (kind state size md5 path),
// of which only names this program gives too are used (not streams
// "name:stream", not the peer's "_" for a deleted short name's first letter).
std::vector<test::RecordLine> ReadRecord(const std::string& record, const std::string& found = "") {
    std::vector<test::RecordLine> lines;
    if (!found.empty()) {
        // The lost drives of a disk: number size md5 path, all existing.
        std::ifstream in(test::FixturePath(record));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::vector<std::string> f = Fields(line);
            if (f.size() == 4 && f[0] == found)
                lines.push_back({"f", "existing", std::stoull(f[1]), f[2], f[3]});
        }
        return lines;
    }
    std::ifstream in(test::FixturePath(record));
    std::string line;
    const bool names = record == "names.listed.tsv";
    const bool peer = record.find(".tsk.tsv") != std::string::npos;
    if (!peer) std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> f = Fields(line);
        if (f.size() != (names ? 4u : 5u)) continue;
        if (names) f.insert(f.begin() + 1, "existing");
        std::string kind = f[0] == "folder" || f[0] == "d" ? "d" : "f";
        test::RecordLine r{kind, f[1], std::stoull(f[2]), f[3], Unescaped(f[4])};
        std::string leaf = r.path.substr(r.path.rfind('/') + 1);
        if (peer && (r.path.find(':') != std::string::npos || r.path[0] == '$' || leaf[0] == '_'))
            continue;
        lines.push_back(r);
    }
    return lines;
}

std::vector<RoundTripCase> RoundTripCases() {
    std::vector<std::pair<std::string, std::string>> fixtures;  // image, record
    for (const auto& entry : fs::directory_iterator(test::FixturePath(""))) {
        std::string name = entry.path().filename().string();
        const std::string suffix = ".expected.tsv";
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        name.resize(name.size() - suffix.size());
        // A disk, or a volume this program refuses (empty record), is not a case.
        if (fs::exists(test::FixturePath(name + ".img.xz")) &&
            !test::ReadFixtureRecord(name).empty())
            fixtures.emplace_back(name + ".img.xz", name + ".expected.tsv");
    }
    fixtures.emplace_back("names.img.xz", "names.listed.tsv");
    for (const char* volume : {"fat-img-kw", "9-fat-label", "8-jpeg-search"})
        fixtures.emplace_back(std::string("dftt/") + volume + ".dd.xz",
                              std::string("dftt/") + volume + ".tsk.tsv");
    std::sort(fixtures.begin(), fixtures.end());
    std::vector<RoundTripCase> cases;
    for (const auto& [image, record] : fixtures) {
        std::string name = fs::path(image).stem().stem().string();
        std::vector<test::RecordLine> lines = ReadRecord(record);
        for (bool deletedOnly : {false, true}) {
            // A view with no recorded file to check is not a case.
            bool any = std::any_of(lines.begin(), lines.end(), [&](const test::RecordLine& r) {
                return r.kind == "f" && r.md5 != "-" && (!deletedOnly || r.state == "deleted");
            });
            if (!any) continue;
            for (bool zip : {false, true}) cases.push_back({name, image, record, deletedOnly, zip});
        }
    }
    for (const char* found : {"0", "1", "2", "3"}) {
        if (ReadRecord("disk-lost.files.tsv", found).empty()) continue;
        for (bool zip : {false, true})
            cases.push_back({std::string("disk_lost_") + found, "disk-lost.img.xz",
                             "disk-lost.files.tsv", false, zip, found});
    }
    return cases;
}

class RecoverRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// One recover per image and mode; every file of the record comes back with
// its exact bytes, and the image is not changed.
TEST_P(RecoverRoundTrip, EveryRecordedFileComesBackByteIdentical) {
    const RoundTripCase& c = GetParam();
    std::string image = test::Decompressed(test::FixturePath(c.image));
    std::string before = test::FileMd5(image);
    std::string out = test::MakeTempDir();
    std::string err;
    std::string options = std::string(c.deletedOnly ? "--deleted" : "") + (c.zip ? " --zip" : "") +
                          (c.found.empty() ? "" : " --found " + c.found);
    ASSERT_EQ(Recover(image, out, options, &err), 0) << err;
    EXPECT_NE(err.find("Saving operation completed successfully"), std::string::npos) << err;
    std::string files = out;
    std::map<std::string, ZipEntry> entries;
    if (c.zip) {
        std::string listing;
        EXPECT_EQ(test::RunCommand("unzip -tq " + test::ShellQuote(out + "/VTR.zip"), &listing), 0)
            << listing;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(out))
            left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{"VTR.zip"}) << "only the archive is left";
        files = out + "/entries";
        entries = ReadZip(out + "/VTR.zip", files);
    }
    std::map<std::string, std::string> sums = TreeMd5s(files);
    auto dates =
        c.zip || !c.found.empty() ? std::map<std::string, std::string>{} : AccessedDates(image);
    size_t checked = 0;
    for (const test::RecordLine& r : ReadRecord(c.record, c.found)) {
        bool wanted = !c.deletedOnly || r.state == "deleted";
        if (c.zip) {
            if (r.kind == "d") continue;  // folder entries come with their files
            auto entry = entries.find(r.path);
            EXPECT_EQ(entry != entries.end(), wanted) << r.path;
            if (!wanted || r.md5 == "-" || entry == entries.end()) continue;
            ++checked;
            EXPECT_EQ(sums[entry->second.copy], r.md5) << r.path;
            EXPECT_EQ(entry->second.size, r.size) << r.path;
            EXPECT_EQ(entry->second.crc, entry->second.dataCrc) << r.path;
            continue;
        }
        std::string path = files + "/" + r.path;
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
        if (dates.count(r.path) && dates[r.path] != "-") {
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
                             for (char ch : c.param.name)
                                 id += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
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

// A file of several compression blocks (3,000,000 bytes) saved as a ZIP
// archive from the command line: one deflated entry that unzip tests and
// unpacks to the file's bytes.
TEST(RecoverZip, LargeFileIsOneEntryThatUnzipChecks) {
    const std::string image = test::Decompressed(test::FixturePath("exfat-512.img.xz"));
    const std::string imageMd5 = test::FileMd5(image);
    const std::string out = test::MakeTempDir();
    std::string err;
    ASSERT_EQ(Recover(image, out, "--select 'Photos and Video/large recording.txt' --zip", &err), 0)
        << err;
    EXPECT_EQ(test::FileMd5(image), imageMd5) << "the source is only read";
    const std::string archive = test::ShellQuote(out + "/VTR.zip");
    std::string said;
    EXPECT_EQ(test::RunCommand("unzip -tq " + archive, &said), 0) << said;
    std::string md5;
    ASSERT_EQ(test::RunCommand(
                  "unzip -p " + archive + " 'Photos and Video/large recording.txt' | md5sum", &md5),
              0);
    EXPECT_EQ(md5.substr(0, 32), "f0134f4578cc1819e2ebc34769a4bbbd");
    std::string method;
    ASSERT_EQ(test::RunCommand("zipinfo -v " + archive + " | grep 'compression method'", &method),
              0);
    EXPECT_NE(method.find("deflated"), std::string::npos) << method;
    fs::remove_all(out);
}

// The 1 MiB sparse file ntfs-3g made (three written pieces, 14000 bytes)
// comes back with its holes, where the destination keeps holes.
TEST(RecoverSparse, HolesAreNotWrittenAsZeros) {
    const std::string image = test::Decompressed(test::FixturePath("ntfs-512.img.xz"));
    const std::string out = test::MakeTempDir();
    std::string probe;
    test::RunCommand("truncate -s 1M " + test::ShellQuote(out + "/probe") + " && stat -c %b " +
                         test::ShellQuote(out + "/probe") + " && rm " +
                         test::ShellQuote(out + "/probe"),
                     &probe);
    if (probe != "0\n") {
        fs::remove_all(out);
        GTEST_SKIP() << "the temporary folder's file system keeps no holes";
    }
    std::string err;
    ASSERT_EQ(Recover(image, out, "--select 'Sparse/*'", &err), 0) << err;
    const std::string saved = out + "/Sparse/sparse.bin";
    EXPECT_EQ(test::FileMd5(saved), "48dd805ba4775b91548dd783f52a8835");
    struct stat info {};
    ASSERT_EQ(stat(saved.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 1048576);
    EXPECT_LE(info.st_blocks * 512, 128 * 1024) << "the holes were written as zeros";
    fs::remove_all(out);
}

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
    EXPECT_EQ(list,
              "Documents/\nDocuments/Taxes 2023/\nDocuments/Taxes 2023/Bank Statement March.csv\n");
    std::string md5;
    ASSERT_EQ(test::RunCommand("unzip -p " + test::ShellQuote(out + "/VTR.zip") +
                                   " 'Documents/Taxes 2023/Bank Statement March.csv' | md5sum",
                               &md5),
              0);
    EXPECT_EQ(md5.substr(0, 32), "19d11b6c5ac8cae783372b6aa375488f");
}

TEST_F(RecoverSample, CollisionPolicies) {
    ASSERT_EQ(Recover(image, out, "--select Music"), 0);
    ASSERT_EQ(Recover(image, out, "--select Music --on-collision skip"), 0);
    ASSERT_EQ(Recover(image, out, "--select Music"), 0);  // ask, but stdin is no terminal
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
    ASSERT_EQ(Recover(image, out, "--select Music --on-collision rename"), 0);
    // The folder is shared; its files of a taken name get the key in front.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out + "/Music"))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "Guitar Practice.mp3");
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(names[0].substr(names[0].size() - 19), "Guitar Practice.mp3");  // the key in front
}

// The same recover again after a stop: the folders there are used, what is
// missing is saved, and the file the stop cut short is named, not passed
// over as saved.
TEST_F(RecoverSample, RunAgainAfterAStopSavesWhatIsMissingAndNamesTheCutFile) {
    ASSERT_EQ(Recover(image, out, "--select Music"), 0);
    const std::string cut = out + "/Music/Guitar Practice.mp3";
    const auto size = fs::file_size(cut);
    ASSERT_GT(size, 2u);
    fs::resize_file(cut, size / 2);
    std::string err;
    EXPECT_EQ(Recover(image, out, "--on-collision skip", &err), 1) << err;
    EXPECT_NE(err.find(cut + " is there already with " + std::to_string(size / 2) +
                       " bytes where the item has " + std::to_string(size)),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("completed successfully"), std::string::npos) << err;
    EXPECT_GT(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1)
        << "the rest is saved";
    // Under rename the whole file is saved beside the cut one.
    ASSERT_EQ(Recover(image, out, "--select Music --on-collision rename", &err), 0) << err;
    EXPECT_NE(err.find("Guitar Practice.mp3 -> "), std::string::npos) << err;
    EXPECT_NE(err.find("perhaps cut short by an earlier save; it was kept"), std::string::npos)
        << err;
}

TEST_F(RecoverSample, FailedWriteEndsWithCodeOneAndNoSuccess) {
    std::string err;
    std::string command = "trap '' XFSZ; ulimit -f 8; " + test::Cli() + " recover " +
                          test::ShellQuote(image) + " --to " + test::ShellQuote(out) +
                          " </dev/null";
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
