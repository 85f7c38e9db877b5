// Names that a terminal would act on (ESC sequences, BEL, DEL, C1
// controls), that reorder what is shown (bidirectional marks), lone UTF-16
// surrogates, a '/' or a NUL inside a name: rekovo-cli prints every one
// escaped, and cat and recover --select take the path as it is listed. The
// images are made by mtools and ntfs-3g; what Linux cannot write comes as
// hand-built MFT records added to the NTFS image.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/context/recovery_context.h"
#include "engine/name_escape.h"
#include "engine/open_volume.h"
#include "engine/utf8.h"
#include "support/case_name.h"
#include "support/ntfs_builders.h"
#include "support/terminal_run.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::RunCommand;
using test::ShellQuote;

struct ListedItem {
    std::string kind, size, md5, path;  // path as listed
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// The items of `image` in hidden-names.listed.tsv.
std::vector<ListedItem> RecordOf(const std::string& image) {
    std::vector<ListedItem> items;
    std::ifstream in(test::FixturePath("hidden-names.listed.tsv"));
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        const auto f = Split(line, '\t');
        if (f.size() == 5 && f[0] == image) items.push_back({f[1], f[2], f[3], f[4]});
    }
    return items;
}

// Files whose names no Linux tool can write, as MFT records in the root.
struct HandBuiltFile {
    uint32_t record;  // a free record of the image's $MFT
    std::u16string name;
    std::string content;
    std::string listed;
};

const std::vector<HandBuiltFile>& HandBuiltFiles() {
    static const std::vector<HandBuiltFile> files = {
        {40, u"slash/in name.txt", "a slash in the name", "slash\\x2fin name.txt"},
        {41, std::u16string(u"nul\0name.txt", 12), "a NUL in the name", "nul\\x00name.txt"},
        {42, u"high\xD83D.txt", "a lone high surrogate", "high\\ud83d.txt"},
        // Beside "sur\udc80.txt": both were U+FFFD once, and one hid the other.
        {43, u"sur\xDC81.txt", "another lone low surrogate", "sur\\udc81.txt"},
    };
    return files;
}

// A temporary folder, removed with everything in it at the end of its scope.
struct TempFolder {
    std::string path = test::MakeTempDir();
    ~TempFolder() { fs::remove_all(path); }
};

// A copy of the ntfs-3g image with the hand-built files added; it lasts
// until the test process ends.
std::string NtfsWithHandBuiltRecords() {
    static const TempFolder folder;
    static const std::string path = [] {
        const std::string copy = folder.path + "/hidden-names-built.img";
        fs::copy_file(test::Decompressed(test::FixturePath("hidden-names-ntfs.img.xz")), copy);
        RecoveryContext ctx;
        EXPECT_EQ(OpenVolume(ctx, copy).status, OpenStatus::Opened);
        const VolumeInfo& v = ctx.volume;
        std::fstream image(copy, std::ios::in | std::ios::out | std::ios::binary);
        for (const HandBuiltFile& file : HandBuiltFiles()) {
            const test::Bytes record =
                test::RecordBuilder(v.mftRecordBytes, v.bytesPerSector)
                    .recordNumber(file.record)
                    .standardInfo(test::NtfsTime(2024, 5, 1), test::NtfsTime(2024, 5, 1))
                    .fileName(5, file.name)
                    .residentData(test::Bytes(file.content.begin(), file.content.end()))
                    .build();
            image.seekp(static_cast<std::streamoff>(v.mftLcn * v.bytesPerCluster +
                                                    uint64_t{file.record} * v.mftRecordBytes));
            image.write(reinterpret_cast<const char*>(record.data()),
                        static_cast<std::streamsize>(record.size()));
        }
        return copy;
    }();
    return path;
}

struct ImageCase {
    std::string name;
    std::string fixture;  // in hidden-names.listed.tsv
    bool handBuilt;       // with the hand-built records added
};

std::string ImagePath(const ImageCase& c) {
    return c.handBuilt ? NtfsWithHandBuiltRecords()
                       : test::Decompressed(test::FixturePath(c.fixture));
}

std::string ContentMd5(const std::string& content) {
    std::string out;
    RunCommand("printf %s " + ShellQuote(content) + " | md5sum", &out);
    return out.substr(0, 32);
}

std::vector<ListedItem> Expected(const ImageCase& c) {
    std::vector<ListedItem> items = RecordOf(c.fixture);
    if (c.handBuilt)
        for (const HandBuiltFile& file : HandBuiltFiles())
            items.push_back(
                {"f", std::to_string(file.content.size()), ContentMd5(file.content), file.listed});
    return items;
}

// Nothing a terminal acts on but the listing's own tabs and line ends, no
// mark that reorders the text, no name turned into U+FFFD.
void ExpectNothingHidden(const std::string& printed) {
    for (char16_t unit : Utf8ToUtf16(printed)) {
        if (unit == u'\t' || unit == u'\n') continue;
        ASSERT_FALSE(IsHiddenCharacter(unit)) << std::hex << unsigned(unit) << " in\n" << printed;
        ASSERT_NE(unit, u'\uFFFD') << printed;
    }
}

// The path a saved item has under the destination: its real names, with
// what no Linux name may hold replaced as the save engine does.
std::string SavedPath(const std::string& listed) {
    std::string path;
    for (const std::u16string& name : ParseListedPath(listed)) {
        std::string part = Utf16ToUtf8(name);
        for (char& c : part)
            if (c == '/' || c == '\0') c = '_';
        path += (path.empty() ? "" : "/") + part;
    }
    return path;
}

bool HasLoneSurrogate(const std::string& listed) {
    return listed.find("\\ud") != std::string::npos;
}

class CliHiddenNames : public testing::TestWithParam<ImageCase> {};

TEST_P(CliHiddenNames, ListingIsEscapedAndCatTakesEachPathAsListed) {
    const std::string image = ImagePath(GetParam());
    std::string out, err;
    ASSERT_EQ(RunCommand(Cli() + " scan " + ShellQuote(image), &out, &err), 0) << err;
    ExpectNothingHidden(out);
    std::map<std::string, std::vector<std::string>> listed;  // path -> fields
    for (const std::string& line : Split(out, '\n')) {
        auto fields = Split(line, '\t');
        ASSERT_EQ(fields.size(), 6u) << line;
        listed[fields[5]] = fields;
    }
    for (const ListedItem& item : Expected(GetParam())) {
        ASSERT_EQ(listed.count(item.path), 1u) << item.path << "\n" << out;
        EXPECT_EQ(listed[item.path][0], item.kind) << item.path;
        EXPECT_EQ(listed[item.path][2], item.size) << item.path;
        if (item.kind != "f") continue;
        std::string md5;
        EXPECT_EQ(RunCommand(Cli() + " cat " + ShellQuote(image) + " " + ShellQuote(item.path) +
                                 " | md5sum",
                             &md5),
                  0)
            << item.path;
        EXPECT_EQ(md5.substr(0, 32), item.md5) << item.path;
    }
}

TEST_P(CliHiddenNames, RecoverSelectsEachPathAsListedAndSavesUnderTheRealName) {
    const std::string image = ImagePath(GetParam());
    const TempFolder destination;
    const std::string& to = destination.path;
    std::string selects;
    std::multiset<std::string> wanted;
    for (const ListedItem& item : Expected(GetParam())) {
        selects += " --select " + ShellQuote(item.path);
        if (item.kind == "f") wanted.insert(item.md5);
    }
    std::string err;
    ASSERT_EQ(RunCommand(Cli() + " recover " + ShellQuote(image) + " --to " + ShellQuote(to) +
                             selects + " --on-collision rename </dev/null",
                         nullptr, &err),
              0)
        << err;
    std::multiset<std::string> saved;
    for (const auto& entry : fs::recursive_directory_iterator(to))
        if (entry.is_regular_file()) saved.insert(test::FileMd5(entry.path().string()));
    EXPECT_EQ(saved, wanted);
    for (const ListedItem& item : Expected(GetParam())) {
        if (item.kind != "f" || HasLoneSurrogate(item.path)) continue;  // those become U+FFFD
        EXPECT_EQ(test::FileMd5(to + "/" + SavedPath(item.path)), item.md5) << item.path;
    }
    // Saved again into the same folder, the folders there are entered and
    // every file is left out: the report names each path as listed. The two
    // lone-surrogate names of the hand-built records were saved under one
    // name and a renamed one, so the second finds a file of another size
    // under its name: that is told, not skipped in silence.
    const int code = RunCommand(Cli() + " recover " + ShellQuote(image) + " --to " +
                                    ShellQuote(to) + selects + " --on-collision skip </dev/null",
                                nullptr, &err);
    EXPECT_EQ(code, GetParam().handBuilt ? 1 : 0) << err;
    // That line names the file in the destination, where the surrogate was
    // fitted as U+FFFD; every other line must show nothing hidden.
    const std::string notSaved = "Not saved (1):\n  sur\\udc81.txt: ";
    std::string shown = err;
    if (GetParam().handBuilt) {
        const size_t at = shown.find(notSaved);
        ASSERT_NE(at, std::string::npos) << err;
        shown.erase(at, shown.find('\n', at + notSaved.size()) + 1 - at);
    }
    ExpectNothingHidden(shown);
    EXPECT_NE(err.find("Left out, as the collision policy chose"), std::string::npos) << err;
    for (const ListedItem& item : Expected(GetParam()))
        if (item.kind == "f") {
            EXPECT_TRUE(err.find("  " + item.path + "\n") != std::string::npos ||
                        err.find("  " + item.path + ": ") != std::string::npos)
                << item.path;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Images, CliHiddenNames,
    testing::Values(ImageCase{"FatByMtools", "hidden-names-fat.img.xz", false},
                    ImageCase{"NtfsByNtfs3g", "hidden-names-ntfs.img.xz", false},
                    ImageCase{"NtfsWithHandBuiltRecords", "hidden-names-ntfs.img.xz", true}),
    test::CaseName());

TEST(CliHiddenNamesJson, IsProperJsonWithEveryUnitOfTheNameAndThePathAsListed) {
    const std::string image = NtfsWithHandBuiltRecords();
    std::string out;
    ASSERT_EQ(RunCommand(Cli() + " scan --json " + ShellQuote(image), &out), 0);
    ExpectNothingHidden(out);
    EXPECT_NE(out.find("\"path\":\"high\\ud83d.txt\",\"key\":42,\"listed\":\"high\\\\ud83d.txt\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"path\":\"esc\\u001b]0;pwned\\u0007.txt\""), std::string::npos) << out;
    // A JSON reader gets the lone surrogate back, and the listed path that
    // cat takes.
    std::string checked;
    ASSERT_EQ(RunCommand("/usr/bin/python3 -c 'import json,sys; items = json.load(sys.stdin); "
                         "print([i[\"listed\"] for i in items if i[\"path\"] == "
                         "\"sur\\udc81.txt\"])' <<'EOF'\n" +
                             out + "\nEOF",
                         &checked),
              0);
    EXPECT_EQ(checked, "['sur\\\\udc81.txt']\n");
}

// On a terminal the collision question and the report name the file
// escaped: the ESC sequence in the name neither retitles the terminal nor
// reaches it at all.
TEST(CliHiddenNamesMessages, TheCollisionQuestionOnATerminalNamesTheFileEscaped) {
    const std::string image = test::Decompressed(test::FixturePath("hidden-names-ntfs.img.xz"));
    const TempFolder destination;
    const std::string recover = Cli() + " recover " + ShellQuote(image) + " --to " +
                                ShellQuote(destination.path) + " --select " +
                                ShellQuote("esc\\x1b]0;pwned\\x07.txt");
    ASSERT_EQ(RunCommand(recover + " </dev/null", nullptr, nullptr), 0);
    test::TerminalRun run = test::RunOnTerminal(recover, "skip [a]ll? ", "a\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Rename: esc\\x1b]0;pwned\\x07.txt\r\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("  esc\\x1b]0;pwned\\x07.txt\r\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\x1b]0;"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\x07'), std::string::npos) << run.output;
}

TEST(CliHiddenNamesMessages, AMissingPathIsToldEscaped) {
    const std::string image = test::Decompressed(test::FixturePath("hidden-names-fat.img.xz"));
    std::string err;
    EXPECT_EQ(RunCommand(Cli() + " cat " + ShellQuote(image) + " " +
                             ShellQuote("nope\x1b]0;x\x07\xE2\x80\xAE"),
                         nullptr, &err),
              1);
    EXPECT_EQ(err, "rekovo-cli: no file nope\\x1b]0;x\\x07\\u202e was found\n");
}

}  // namespace
}  // namespace rekovo
