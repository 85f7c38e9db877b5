// What rekovo-cli writes: listings that survive any name, write errors that
// are not hidden, a terminal's progress and summary, and words that say
// what happened.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "support/case_name.h"
#include "support/listings.h"
#include "support/terminal_run.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::RunCommand;
using test::ShellQuote;

// Runs rekovo-cli through a shell and checks its exit code and the text it writes. RunCommand
// captures stdout and stderr apart, so the program sees no terminal, while RunOnTerminal returns
// one output in which progress redraws, messages and listing are mixed and each newline arrives as
// "\r\n". Fixture images are unpacked first and their paths go through ShellQuote, since each
// command is a shell line. The parameterised cases hold placeholder words that the test body
// replaces with real paths. A recover run outside a terminal reads /dev/null, so that no question
// can wait for an answer.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    // getline keeps empty parts in the middle but gives none after a final separator: "a\nb\n"
    // yields two lines, not three. An empty text yields no parts.
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// ---- The listing of names that hold tab, newline, carriage return, backslash.

struct NamedItem {
    std::string kind, size, md5;
};

// Listed path -> item, from names.listed.tsv.
std::map<std::string, NamedItem> NamesRecord() {
    std::map<std::string, NamedItem> record;
    std::ifstream in(test::FixturePath("names.listed.tsv"));
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        // Each data line needs four fields: kind, size, md5 and path. A tab inside a name is
        // written as the two characters \t, so it does not split the path.
        auto f = Split(line, '\t');
        record[f[3]] = {f[0], f[1], f[2]};
    }
    return record;
}

std::string NamesImage() {
    return test::Decompressed(test::FixturePath("names.img.xz"));
}

// The listing is compared with the record in both directions: each printed line must be well
// formed, and each recorded path must be printed. The escaped path is then handed back to cat
// unchanged.
TEST(CliListing, EscapedNamesKeepSixFieldsAndCatTakesThePathAsListed) {
    const std::string image = NamesImage();
    std::string out;
    ASSERT_EQ(RunCommand(Cli() + " scan " + ShellQuote(image), &out), 0);
    const auto record = NamesRecord();
    std::map<std::string, std::string> listed;  // path -> kind
    for (const std::string& line : Split(out, '\n')) {
        const auto fields = Split(line, '\t');
        // The fields are kind, state, size, created, accessed and path. A raw tab in a name would
        // give a seventh field, and a raw newline would break the line in two.
        ASSERT_EQ(fields.size(), 6u) << line;
        EXPECT_EQ(fields[1], "existing") << line;
        listed[fields[5]] = fields[0];
        // Items that the record does not name are checked only for their field count and state.
        if (record.count(fields[5])) {
            EXPECT_EQ(fields[2], record.at(fields[5]).size) << line;
        }
    }
    // A recorded path that is not listed stops the test here, before cat is tried on it.
    for (const auto& [path, item] : record) {
        ASSERT_EQ(listed.count(path), 1u) << path << "\n" << out;
        EXPECT_EQ(listed[path], item.kind) << path;
        if (item.kind != "f") continue;
        std::string md5;
        // The shell returns the status of the last command in the pipe, which is md5sum. A cat
        // that fails therefore shows up in the checksum below, not in this 0.
        EXPECT_EQ(
            RunCommand(Cli() + " cat " + ShellQuote(image) + " " + ShellQuote(path) + " | md5sum",
                       &md5),
            0);
        // md5sum prints 32 hex digits and then the file name, "-" for a pipe; only the digits are
        // compared.
        EXPECT_EQ(md5.substr(0, 32), item.md5) << path;
    }
}

TEST(CliListing, JsonKeepsTheRawNameAndCatTakesItToo) {
    const std::string image = NamesImage();
    std::string out;
    ASSERT_EQ(RunCommand(Cli() + " scan --json " + ShellQuote(image), &out), 0);
    // Once the JSON escapes are undone the name is "all", a tab, "of\them", a newline and ".txt".
    // JSON carries the name itself, not the \t and \n of the plain listing.
    EXPECT_NE(out.find("\"path\":\"all\\u0009of\\\\them\\u000a.txt\""), std::string::npos) << out;
    // A backslash before no escape letter is the name's own.
    std::string text;
    ASSERT_EQ(RunCommand(Cli() + " cat " + ShellQuote(image) + " 'back\\slash.txt'", &text), 0);
    EXPECT_EQ(text, "a backslash in the name");
    // Here the argument holds a real newline, not the two characters \n, so cat must also match a
    // name given raw.
    ASSERT_EQ(
        RunCommand(Cli() + " cat " + ShellQuote(image) + " " + ShellQuote("new\nline.txt"), &text),
        0);
    EXPECT_EQ(text, "a newline in the name");
}

// The shell's single quotes pass \t on as two characters, so it is the program that must turn them
// into a tab before it matches the pattern.
TEST(CliListing, SelectTakesThePathAsListed) {
    const std::string to = test::MakeTempDir();
    std::string err;
    ASSERT_EQ(RunCommand(Cli() + " recover " + ShellQuote(NamesImage()) + " --to " +
                             ShellQuote(to) + " --select 'tab\\tfolder/*' </dev/null",
                         nullptr, &err),
              0)
        << err;
    // On disk the names hold real tabs: the escapes belong to the listing and are not saved into
    // file names.
    std::ifstream saved(to + "/tab\tfolder/a\tb.txt");
    std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "a tab in the name");
    // Without this check, a pattern that was ignored and let everything through would also pass.
    EXPECT_FALSE(fs::exists(to + "/plain.txt"));
}

// ---- Failed writes to stdout.

struct WriteCase {
    std::string name;
    std::string arguments;  // VOLUME: a FAT32 image, DISK: a disk image
};

class CliStdoutFull : public testing::TestWithParam<WriteCase> {};

// Each write to /dev/full fails with "No space left on device", so a verb that ignored the result
// of its output would exit with 0 here.
TEST_P(CliStdoutFull, ExitsOneWithAMessage) {
    std::string arguments = GetParam().arguments;
    // The marks are matched by case, so in "disks DISK" only the second word is replaced. An image
    // is unpacked only if its mark occurs, and "--help" goes through unchanged.
    for (auto [mark, fixture] : {std::pair<std::string, std::string>{"VOLUME", "fat32.img.xz"},
                                 std::pair<std::string, std::string>{"DISK", "disk-lost.img.xz"}})
        if (auto at = arguments.find(mark); at != std::string::npos)
            arguments.replace(at, mark.size(),
                              ShellQuote(test::Decompressed(test::FixturePath(fixture))));
    std::string err;
    EXPECT_EQ(RunCommand(Cli() + " " + arguments + " >/dev/full", nullptr, &err), 1);
    EXPECT_NE(err.find("rekovo-cli: cannot write to stdout: No space left on device"),
              std::string::npos)
        << err;
}

// The verbs that have a JSON form appear with and without --json, so that a failed write is
// checked in both forms.
INSTANTIATE_TEST_SUITE_P(Verbs, CliStdoutFull,
                         testing::Values(WriteCase{"Scan", "scan VOLUME"},
                                         WriteCase{"ScanJson", "scan VOLUME --json"},
                                         WriteCase{"ScanFound", "scan DISK --found 1"},
                                         WriteCase{"Search", "search DISK"},
                                         WriteCase{"SearchJson", "search DISK --json"},
                                         WriteCase{"Drives", "drives VOLUME"},
                                         WriteCase{"DrivesJson", "drives VOLUME --json"},
                                         WriteCase{"Disks", "disks DISK"},
                                         WriteCase{"DisksJson", "disks DISK --json"},
                                         WriteCase{"Help", "--help"}),
                         test::CaseName());

// ---- A person at a terminal.

class CliOnTerminal : public testing::Test {
protected:
    // googletest builds a new fixture object for each test, so this initializer runs before each
    // test body.
    std::string sample = test::Decompressed(test::FixturePath("sample.img.xz"));
};

TEST_F(CliOnTerminal, ScanNamesItsProgressThenHeadsAndCountsTheListing) {
    test::TerminalRun run =
        test::RunOnTerminal(Cli() + " scan " + ShellQuote(sample) + " --deleted");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The line is redrawn in place and names what it counts, then cleared.
    EXPECT_NE(run.output.find("\rScanning: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" items found"), std::string::npos) << run.output;
    // The terminal turns "\n" into "\r\n".
    EXPECT_NE(run.output.find("\r\033[Kkind\tstate\tsize\tcreated\taccessed\tpath\r\n"),
              std::string::npos)
        << run.output;
    // The same scan through a pipe must give 11 lines, as ThroughAPipeTheListingStandsAlone
    // checks; change the two numbers together if the sample changes.
    EXPECT_NE(run.output.find("\r\n11 items, 8 of them deleted\r\n"), std::string::npos)
        << run.output;
}

TEST_F(CliOnTerminal, NtfsScanCountsRecordsOfTheTotal) {
    const std::string image = test::Decompressed(test::FixturePath("ntfs-512.img.xz"));
    // Only stdout is sent away. The progress line must still reach the terminal, which shows that
    // it is written to stderr.
    test::TerminalRun run =
        test::RunOnTerminal(Cli() + " scan " + ShellQuote(image) + " >/dev/null");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::regex_search(run.output,
                                  std::regex("\rScanning: [0-9]+ of [0-9]+ records read, [0-9]+ "
                                             "items found  [0-9]+%\033\\[K")))
        << run.output;
    // Cleared at the end: nothing of the line is left on the terminal.
    EXPECT_EQ(run.output.substr(run.output.size() - 4), "\r\033[K") << run.output;
}

// Scripts read this output, so without a terminal there must be no heading, no summary and no
// progress, not even on stderr.
TEST_F(CliOnTerminal, ThroughAPipeTheListingStandsAlone) {
    std::string out, err;
    ASSERT_EQ(RunCommand(Cli() + " scan " + ShellQuote(sample) + " --deleted", &out, &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.find("kind\t"), std::string::npos);
    EXPECT_EQ(out.find("of them deleted"), std::string::npos);
    // One newline for each of the 11 items: a heading or summary line would raise the count.
    EXPECT_EQ(Count(out, "\n"), 11u);
}

TEST_F(CliOnTerminal, SearchShowsBytesReadOfTheDisk) {
    const std::string disk = test::Decompressed(test::FixturePath("disk-lost.img.xz"));
    test::TerminalRun run = test::RunOnTerminal(Cli() + " search " + ShellQuote(disk));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("\rSearching: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" of 98.10 MB read"), std::string::npos) << run.output;
    // The first drive's row follows the erased progress line directly, with no heading between
    // them.
    EXPECT_NE(run.output.find("\r\033[K0\tLost logical drive 0\t"), std::string::npos)
        << run.output;
}

// A search long enough to show its speed, stopped with Ctrl-C once it does:
// a large sparse file reads as zeros.
TEST_F(CliOnTerminal, LongSearchShowsSpeedAndTimeLeftAndStopsOnCtrlC) {
    const std::string disk = test::MakeTempDir() + "/large.img";
    // Creating the file empty and then extending it with truncate gives it its full size without
    // writing any data.
    std::ofstream{disk}.close();
    // 64 << 30 is 68,719,476,736 bytes. The test below expects this as "64.00 GB", so the
    // program's GB is 1024 to the third power.
    ASSERT_EQ(truncate(disk.c_str(), off_t{64} << 30), 0);
    // The key is sent once " left" has appeared, so the stop comes only after the speed and the
    // time left are on screen. With exec the program takes the shell's place and receives Ctrl-C
    // itself.
    test::TerminalRun run =
        test::RunOnTerminal("exec " + Cli() + " search " + ShellQuote(disk), " left", "\x03");
    fs::remove(disk);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(
        std::regex_search(run.output, std::regex("\rSearching: [0-9.]+ [KMG]B of 64\\.00 GB read, "
                                                 "[0-9.]+ [KMG]B/s, [0-9:]+ left  [0-9]+%")))
        << run.output;
    // The message must follow an erased progress line and say that the list is partial, so that a
    // stopped search is not taken for a complete one.
    EXPECT_NE(
        run.output.find("\r\033[Krekovo-cli: Searching was stopped: the list is partial.\r\n"),
        std::string::npos)
        << run.output;
}

TEST_F(CliOnTerminal, SaveCountsItemsAndClearsTheLineBeforeEachMessage) {
    const std::string to = test::MakeTempDir();
    test::TerminalRun run =
        test::RunOnTerminal(Cli() + " recover " + ShellQuote(sample) + " --to " + ShellQuote(to));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("\rSaving: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" files and folders"), std::string::npos) << run.output;
    // No message starts in the middle of a progress line, and no bare bar
    // or repeated "100%" is left around them.
    for (const char* message : {"Saving operation completed"}) {
        const size_t at = run.output.find(message);
        ASSERT_NE(at, std::string::npos) << run.output;
        // The check below reads the four characters before the message; with a smaller `at` the
        // unsigned subtraction would wrap round.
        ASSERT_GE(at, 4u);
        // After a cleared progress line, or at the start of a line (after
        // the save's report).
        EXPECT_TRUE(run.output.substr(at - 4, 4) == "\r\033[K" || run.output[at - 1] == '\n')
            << run.output;
    }
    EXPECT_EQ(run.output.find("] 100%"), std::string::npos) << run.output;
}

// The first recover fills the destination, so the second one meets names that are already taken
// and has to ask.
TEST_F(CliOnTerminal, CtrlCAtTheCollisionQuestionStopsTheSave) {
    const std::string to = test::MakeTempDir();
    std::string err;
    ASSERT_EQ(RunCommand(Cli() + " recover " + ShellQuote(sample) + " --to " + ShellQuote(to) +
                             " </dev/null",
                         nullptr, &err),
              0);
    // exec: Ctrl-C reaches the program alone, not a shell around it.
    test::TerminalRun run = test::RunOnTerminal(
        "exec " + Cli() + " recover " + ShellQuote(sample) + " --to " + ShellQuote(to),
        "skip [a]ll? ", "\x03");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // Seen exactly once: Ctrl-C must end the save, not count as an answer for one item and lead to
    // the same question for the next.
    EXPECT_EQ(Count(run.output, "skip [a]ll? "), 1u) << run.output;
    EXPECT_NE(run.output.find("save stopped"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("completed successfully"), std::string::npos) << run.output;
}

// ---- Small frictions.

TEST(CliRecoverOptions, ToIsMadeWithItsParents) {
    const std::string sample = test::Decompressed(test::FixturePath("sample.img.xz"));
    // Three levels are missing below the temporary folder, so creating only the last one would
    // fail.
    const std::string to = test::MakeTempDir() + "/not/yet/here";
    std::string err;
    ASSERT_EQ(RunCommand(Cli() + " recover " + ShellQuote(sample) + " --deleted --to " +
                             ShellQuote(to) + " </dev/null",
                         nullptr, &err),
              0)
        << err;
    EXPECT_TRUE(fs::exists(to + "/Old Projects/Garden Plan.txt"));
}

TEST(CliRecoverOptions, ToThatIsAFileIsRefusedWithTheReason) {
    const std::string sample = test::Decompressed(test::FixturePath("sample.img.xz"));
    const std::string file = test::MakeTempDir() + "/file";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command runs.
    std::ofstream(file) << "x";
    std::string err;
    // The destination's parent is a regular file, so the folder cannot be created, and the
    // system's own reason must reach the user.
    EXPECT_EQ(RunCommand(Cli() + " recover " + ShellQuote(sample) + " --to " +
                             ShellQuote(file + "/sub") + " </dev/null",
                         nullptr, &err),
              1);
    EXPECT_NE(err.find("cannot use the folder " + file + "/sub: Not a directory"),
              std::string::npos)
        << err;
}

// A destination that cannot be written is told at once, before the source
// is even opened: here a source that is no volume at all would end with
// code 3 after the scan.
TEST(CliRecoverOptions, ReadOnlyDestinationIsToldBeforeTheScan) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a read-only file system needs root";
    const std::string folder = test::MakeTempDir();
    const std::string point = folder + "/ro";
    const std::string junk = folder + "/junk.img";
    fs::create_directory(point);
    std::ofstream(junk) << std::string(65536, 'x');
    // Even root may be refused a mount, for example inside a container. The test is then skipped,
    // after its folder is removed.
    if (RunCommand("mount -t tmpfs -o ro,size=1m tmpfs " + ShellQuote(point), nullptr) != 0) {
        fs::remove_all(folder);
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    }
    // Plain and ZIP saves must both notice the destination before they turn to the source.
    for (const char* options : {"", " --zip"}) {
        std::string err;
        EXPECT_EQ(RunCommand(Cli() + " recover " + ShellQuote(junk) + " --to " +
                                 ShellQuote(point + "/new") + options + " </dev/null",
                             nullptr, &err),
                  1)
            << err;
        // The whole of stderr is compared, not searched, so any progress or complaint about the
        // source printed before this line fails the test.
        EXPECT_EQ(err,
                  "rekovo-cli: cannot use the folder " + point + "/new: Read-only file system\n");
    }
    // The file system must be unmounted first: a folder that is still a mount point cannot be
    // removed.
    RunCommand("umount " + ShellQuote(point), nullptr);
    fs::remove_all(folder);
}

// Every saved path below `folder`, '/'-separated from it.
std::set<std::string> SavedPaths(const std::string& folder) {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        paths.insert(fs::relative(entry.path(), folder).string());
    return paths;
}

TEST(CliRecoverOptions, ExcludeTakesTheExtensionWithOrWithoutItsDot) {
    const std::string sample = test::Decompressed(test::FixturePath("sample.img.xz"));
    std::map<std::string, std::set<std::string>> saved;
    std::string err;
    for (const char* type : {"txt", ".txt"}) {
        // Each spelling saves into its own new folder, so the second run meets no files left by
        // the first.
        const std::string to = test::MakeTempDir();
        ASSERT_EQ(RunCommand(Cli() + " recover " + ShellQuote(sample) + " --to " + ShellQuote(to) +
                                 " --exclude " + type + " </dev/null",
                             nullptr, &err),
                  0);
        saved[type] = SavedPaths(to);
    }
    EXPECT_EQ(saved["txt"], saved[".txt"]);
    // Equal sets alone would also result if --exclude did nothing, or if it dropped everything.
    // This line rules out the first and the Sketch.png check the second.
    EXPECT_EQ(saved["txt"].count("Old Projects/Garden Plan.txt"), 0u);
    EXPECT_EQ(saved["txt"].count("Old Projects/Sketch.png"), 1u);
}

TEST(CliRecoverOptions, AnEmptyLostIsNeitherListedNorMade) {
    const std::string sample = test::Decompressed(test::FixturePath("sample.img.xz"));
    // Only an item whose whole path is "Lost" fails here; an empty listing would pass.
    for (const test::ListedItem& item : test::ScanListing(sample)) EXPECT_NE(item.path, "Lost");
    const std::string to = test::MakeTempDir();
    std::string err;
    ASSERT_EQ(RunCommand(Cli() + " recover " + ShellQuote(sample) + " --to " + ShellQuote(to) +
                             " </dev/null",
                         nullptr, &err),
              0);
    EXPECT_FALSE(fs::exists(to + "/Lost"));
    // Shows that the save really ran, without which the missing "Lost" folder would prove nothing.
    EXPECT_TRUE(fs::exists(to + "/Documents"));
}

// ---- Words for a terminal, not the GUI's boxes.

struct WordsCase {
    std::string name;
    std::string arguments;  // FILE: a file of zeros
    int exitCode;
    // Text that stderr must contain; FILE in it is replaced as well.
    std::string said;
};

class CliWords : public testing::TestWithParam<WordsCase> {};

TEST_P(CliWords, SayWhatHappened) {
    const std::string zeros = test::MakeTempDir() + "/zeros.img";
    // 1 << 20 is 1,048,576 bytes, all zero, so the search has content to read but no drive to
    // find.
    std::ofstream(zeros) << std::string(1 << 20, '\0');
    std::string arguments = GetParam().arguments;
    if (auto at = arguments.find("FILE"); at != std::string::npos)
        arguments.replace(at, 4, ShellQuote(zeros));
    std::string said = GetParam().said;
    // The path goes into the expected text without quotes, because the program prints it as it
    // received it, after the shell has removed them.
    if (auto at = said.find("FILE"); at != std::string::npos) said.replace(at, 4, zeros);
    std::string out, err;
    EXPECT_EQ(RunCommand(Cli() + " " + arguments, &out, &err), GetParam().exitCode);
    EXPECT_NE(err.find(said), std::string::npos) << err;
    EXPECT_EQ(err.find("Failed to retrieve logical drives"), std::string::npos) << err;
    // Messages belong on stderr; a script that reads stdout must get nothing from these runs.
    EXPECT_EQ(out, "");
}

// Code 3 stands for an image that cannot be opened, code 1 for a search that ran and found
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, CliWords,
    testing::Values(WordsCase{"DrivesOfAMissingImage", "drives /no/such.img", 3,
                              "rekovo-cli: /no/such.img: No such file or directory"},
                    WordsCase{"DisksOfAMissingImage", "disks /no/such.img", 3,
                              "rekovo-cli: /no/such.img: No such file or directory"},
                    WordsCase{"SearchThatFindsNothing", "search FILE", 1,
                              "rekovo-cli: no lost drives found on FILE"}),
    test::CaseName());

// A user without the rights to a device, played by an image only its owner
// may read (root reads everything, so root runs the command as nobody).
TEST(CliWordsForRights, SearchWithoutTheRightsSaysWhatIsNeeded) {
    const std::string folder = test::MakeTempDir();
    // Other users must be able to pass through the folder, so that the refusal comes from the
    // image's own mode.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const std::string image = folder + "/disk.img";
    std::ofstream(image) << std::string(1 << 20, '\0');
    ASSERT_EQ(chmod(image.c_str(), 0600), 0);
    // 65534 is the usual id of nobody. --clear-groups also drops root's supplementary groups,
    // which could otherwise still grant access.
    const std::string as =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // Without root the command runs as the owner of the image, whom mode 0600 would let in; mode 0
    // shuts out the owner too.
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(image.c_str(), 0), 0);
    }
    // No UDisks2 to ask: a bus address where none listens.
    const std::string noService = "env REKOVO_UDISKS_BUS_ADDRESS=unix:path=" + folder + "/no-bus ";
    for (const char* verb : {"search", "scan", "drives"}) {
        std::string err;
        EXPECT_EQ(RunCommand(noService + as + Cli() + " " + verb + " " + ShellQuote(image), nullptr,
                             &err),
                  3)
            << verb;
        // The path and the system's reason come first, and the "; " shows that advice follows in
        // the same message.
        EXPECT_NE(err.find(image + ": Permission denied; "), std::string::npos)
            << verb << ": " << err;
        EXPECT_NE(err.find("run the program as root, or join the disk group"), std::string::npos)
            << verb << ": " << err;
        if (std::string(verb) !=
            "drives") {  // listing an image reads it; only opening asks UDisks2
            EXPECT_NE(err.find("UDisks2, which could give access, is not running"),
                      std::string::npos)
                << verb << ": " << err;
        }
        // This phrase belongs to the graphical program and would mean nothing to someone at a
        // command line.
        EXPECT_EQ(err.find("Search lost partitions"), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace rekovo
