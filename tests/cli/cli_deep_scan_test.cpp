// The deep scan from the command line, on cards made by the real tools and
// formatted again (tests/fixtures/make-formatted-card.sh): what comes back,
// exact, under which names, and that the card is never written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/case_name.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;

struct Card {
    std::string folder;
    std::string image;
    // Path on the card -> md5, as written before the format.
    std::map<std::string, std::string> files;
};

// Exit code of the card script when the file system cannot be mounted here.
constexpr int kCannotMount = 77;

Card MakeCard(const std::string& kind, int* code = nullptr) {
    Card card;
    card.folder = test::MakeTempDir();
    const std::string script =
        std::string(REKOVO_SOURCE_DIR) + "/tests/fixtures/make-formatted-card.sh";
    std::string err;
    const int made = test::RunCommand(
        script + " " + kind + " " + test::ShellQuote(card.folder + "/card") + " 1", nullptr, &err);
    if (code) *code = made;
    if (made == kCannotMount) return card;
    EXPECT_EQ(made, 0) << err;
    card.image = card.folder + "/card/card.img";
    std::ifstream manifest(card.folder + "/card/manifest.tsv");
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string md5, size, path;
        std::getline(fields, md5, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, path);
        card.files[path] = md5;
    }
    EXPECT_FALSE(card.files.empty());
    return card;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Every saved file by its path below `root`, lower case (8.3 names come back
// upper case) -> md5.
std::map<std::string, std::string> Saved(const std::string& root) {
    std::map<std::string, std::string> saved;
    if (!fs::exists(root)) return saved;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            saved[Lower(fs::relative(entry.path(), root).string())] =
                test::FileMd5(entry.path().string());
    return saved;
}

// The path below the first folder: what a lost folder keeps of it.
std::string BelowTopFolder(const std::string& path) {
    const size_t slash = path.find('/');
    return slash == std::string::npos ? "" : path.substr(slash + 1);
}

std::string RunCli(const std::string& arguments, int expectedCode) {
    std::string out, err;
    EXPECT_EQ(test::RunCommand(test::Cli() + " " + arguments, &out, &err), expectedCode)
        << arguments << "\n"
        << err;
    return out;
}

// The root folder is gone with the format; every folder below it survives
// in the free clusters, and each of its files comes back exact, under its
// own name and the folders below the lost one.
TEST(CliDeepScan, FormattedFat32CardGivesBackEveryFolderFileByName) {
    const Card card = MakeCard("fat32");
    const std::string before = test::FileMd5(card.image);
    const std::string plain = RunCli("scan " + test::ShellQuote(card.image), 0);
    EXPECT_EQ(plain.find("Lost/#"), std::string::npos) << "the normal scan stays as it was";

    const std::string out = card.folder + "/out";
    RunCli("recover " + test::ShellQuote(card.image) + " --deep --to " + test::ShellQuote(out), 0);
    std::map<std::string, std::string> byPathBelowLost;
    for (const auto& [path, md5] : Saved(out + "/Lost"))
        byPathBelowLost[BelowTopFolder(path)] = md5;
    size_t inFolders = 0;
    for (const auto& [path, md5] : card.files) {
        const std::string below = BelowTopFolder(path);
        if (below.empty()) continue;  // it was in the root
        ++inFolders;
        EXPECT_EQ(byPathBelowLost[Lower(below)], md5) << path;
    }
    EXPECT_GE(inFolders, 10u);
    // The photo that was in the root comes back by its content alone.
    std::map<std::string, std::string> carved;
    for (const auto& [path, md5] : Saved(out + "/Carved")) carved[md5] = path;
    ASSERT_TRUE(carved.count(card.files.at("Cover.jpg")));
    EXPECT_EQ(carved[card.files.at("Cover.jpg")].rfind("jpg/f", 0), 0u);
    EXPECT_EQ(test::FileMd5(card.image), before);
    fs::remove_all(card.folder);
}

// exFAT and NTFS formatted over themselves: exFAT's folders below the root
// come back by their entry sets, named where a found folder lists them;
// NTFS's by the records of the old $MFT, named to the root.
struct MountedCase {
    const char* name;
    const char* kind;
    bool topFoldersNamed;
};

class CliDeepScanMounted : public testing::TestWithParam<MountedCase> {};

TEST_P(CliDeepScanMounted, FormattedCardGivesBackEveryFolderFileByName) {
    int made = 0;
    const Card card = MakeCard(GetParam().kind, &made);
    if (made == kCannotMount) {
        fs::remove_all(card.folder);
        GTEST_SKIP() << "cannot mount " << GetParam().kind << " here";
    }
    const std::string before = test::FileMd5(card.image);
    const std::string out = card.folder + "/out";
    RunCli("recover " + test::ShellQuote(card.image) + " --deep --to " + test::ShellQuote(out), 0);
    const std::map<std::string, std::string> saved = Saved(out + "/Lost");
    std::map<std::string, std::string> byPathBelowLost;
    for (const auto& [path, md5] : saved) byPathBelowLost[BelowTopFolder(path)] = md5;
    for (const auto& [path, md5] : card.files) {
        if (BelowTopFolder(path).empty()) continue;
        if (GetParam().topFoldersNamed)
            EXPECT_EQ(saved.count(Lower(path)) ? saved.at(Lower(path)) : "", md5) << path;
        else
            EXPECT_EQ(byPathBelowLost[Lower(BelowTopFolder(path))], md5) << path;
    }
    EXPECT_EQ(test::FileMd5(card.image), before);
    fs::remove_all(card.folder);
}

INSTANTIATE_TEST_SUITE_P(CliDeepScan, CliDeepScanMounted,
                         testing::Values(MountedCase{"Exfat", "exfat", false},
                                         MountedCase{"Ntfs", "ntfs", true}),
                         test::CaseName());

// Partition table and boot sector zeroed: the search finds the drive by its
// backup boot sector, and the deep scan of that drive brings every file back
// under its own path.
TEST(CliDeepScan, WipedCardComesBackThroughTheFoundDrive) {
    const Card card = MakeCard("wiped");
    const std::string before = test::FileMd5(card.image);
    EXPECT_NE(RunCli("search " + test::ShellQuote(card.image), 0).find("FAT32"), std::string::npos);
    const std::string out = card.folder + "/out";
    RunCli("recover " + test::ShellQuote(card.image) + " --found 0 --deep --to " +
               test::ShellQuote(out),
           0);
    const std::map<std::string, std::string> saved = Saved(out);
    for (const auto& [path, md5] : card.files) {
        auto found = saved.find(Lower(path));
        ASSERT_NE(found, saved.end()) << path;
        EXPECT_EQ(found->second, md5) << path;
    }
    EXPECT_EQ(test::FileMd5(card.image), before);
    fs::remove_all(card.folder);
}

// Nothing tells where the volume was: the disk is read whole, and every file
// a format check knows comes back exact by its content, under Carved/TYPE/
// named by its first sector on the disk.
TEST(CliDeepScan, BareCardIsReadWholeForFilesByContent) {
    const Card card = MakeCard("bare");
    const std::string before = test::FileMd5(card.image);
    const std::string listing = RunCli("scan " + test::ShellQuote(card.image) + " --deep", 0);
    EXPECT_NE(listing.find("\tCarved/jpg/f"), std::string::npos) << listing;
    const std::string out = card.folder + "/out";
    RunCli("recover " + test::ShellQuote(card.image) + " --deep --select 'Carved/*' --to " +
               test::ShellQuote(out),
           0);
    std::map<std::string, std::string> byMd5;
    for (const auto& [path, md5] : Saved(out)) byMd5[md5] = path;
    for (const auto& [path, md5] : card.files) {
        const std::string type = Lower(path.substr(path.rfind('.') + 1));
        if (type != "jpg" && type != "png" && type != "pdf" && type != "docx" && type != "zip")
            continue;
        ASSERT_TRUE(byMd5.count(md5)) << path;
        EXPECT_EQ(byMd5[md5].rfind("carved/" + type + "/f", 0), 0u) << byMd5[md5];
    }
    EXPECT_EQ(test::FileMd5(card.image), before);
    fs::remove_all(card.folder);
}

}  // namespace
}  // namespace rekovo
