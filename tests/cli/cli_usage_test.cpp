// rekovo-cli's usage: help, version, options each command takes, and the
// short hint after a mistake.

#include <gtest/gtest.h>

#include <regex>

#include "support/case_name.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

using test::Cli;
using test::RunCommand;
using test::ShellQuote;

// Runs rekovo-cli once for each row of a table and compares its exit code and both output streams
// with what the row expects. Expand first turns the placeholders in a row's arguments into real
// paths, then the shell runs the command line, and the two patterns are searched in the captured
// texts. Rows that expect exit code 2 must also keep to a fixed two-line form of message. A new
// case therefore needs only a new row, with characters special to regular expressions escaped in
// its patterns.
struct UsageCase {
    std::string name;
    std::string arguments;  // IMAGE: a FAT32 volume image, DIR: a fresh folder
    int exitCode;
    std::string out;  // regular expression searched in stdout
    std::string err;  // regular expression searched in stderr
};

// Replaces each mark wherever it occurs, matching case, so "/no/such/image" stays as it is. The
// search starts from the beginning after every replacement, so a value must not contain its own
// mark or the loop would not end. IMAGE is handled first, which means the image path must not
// contain DIR either.
std::string Expand(std::string arguments) {
    // Being static, the image path is worked out on the first call and shared by all later cases.
    static const std::string image = test::Decompressed(test::FixturePath("fat32.img.xz"));
    // The folder is made once per call, even for arguments without DIR. In "--to DIR --to DIR"
    // both marks therefore become the same folder.
    for (auto [mark, value] : {std::pair<std::string, std::string>{"IMAGE", image},
                               std::pair<std::string, std::string>{"DIR", test::MakeTempDir()}})
        for (size_t at; (at = arguments.find(mark)) != std::string::npos;)
            arguments.replace(at, mark.size(), ShellQuote(value));
    return arguments;
}

class CliUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, ExitCodeAndTexts) {
    const UsageCase& c = GetParam();
    std::string out, err;
    // The arguments are parsed by the shell, so quotes in a row work as they would when typed:
    // 'qq*' reaches the program as a pattern, unexpanded. Both streams are printed on a mismatch,
    // since the reason may stand in either.
    EXPECT_EQ(RunCommand(Cli() + " " + Expand(c.arguments) + " </dev/null", &out, &err), c.exitCode)
        << out << err;
    // The patterns are searched, not matched against the whole text, so a row can name just the
    // telling part and anchor it with ^ or $ where position matters.
    EXPECT_TRUE(std::regex_search(out, std::regex(c.out))) << out;
    EXPECT_TRUE(std::regex_search(err, std::regex(c.err))) << err;
    if (c.exitCode == 2) {
        // A mistake is one line saying what is wrong and one pointing to --help.
        EXPECT_EQ(out, "");
        // Here the whole text must match, so an extra line fails. The command's name in the hint
        // is optional: "scan IMAGE --zip" points to 'rekovo-cli scan --help', while an empty
        // command line points to 'rekovo-cli --help'.
        EXPECT_TRUE(std::regex_match(
            err, std::regex("rekovo-cli: [^\n]+\nTry 'rekovo-cli ([a-z]+ )?--help' for more "
                            "information\\.\n")))
            << err;
    }
}

// With both anchors and nothing between them, this expects the stream to be empty.
const char* const kNothing = "^$";

// A dot does not match a line break in these expressions, so (.|\n)* is used to span lines.
// HelpOnlyNamesTheCommandsOptions tests at each character that --zip does not begin there, so the
// help of scan fails if it mentions that option anywhere. Exit code 1 is expected when nothing
// matches the request, 2 for a mistake in the command line and 3 for a source that does not exist.
// SelectMayRepeat expects 1 and not 2, which shows that the repeated option was accepted and only
// the search came up empty.
INSTANTIATE_TEST_SUITE_P(
    Table, CliUsage,
    testing::Values(
        UsageCase{"Help", "--help", 0, "^Usage: rekovo-cli COMMAND(.|\n)*recover(.|\n)*Exit codes",
                  kNothing},
        UsageCase{"HelpWord", "help", 0, "^Usage: rekovo-cli COMMAND", kNothing},
        UsageCase{"HelpPointsToTheWindowsHelp", "--help", 0,
                  "\nHelp for the windows: start rekovo, then Help \\(F1\\)", kNothing},
        UsageCase{"Version", "--version", 0, "^rekovo-cli [0-9]+\\.[0-9]+\\.[0-9]+\n$", kNothing},
        UsageCase{"VersionAfterCommand", "scan --version", 0, "^rekovo-cli [0-9]+\\.", kNothing},
        UsageCase{"DrivesHelp", "drives --help", 0, "^Usage: rekovo-cli drives (.|\n)*--json",
                  kNothing},
        UsageCase{"DisksHelp", "disks --help", 0, "^Usage: rekovo-cli disks (.|\n)*--json",
                  kNothing},
        UsageCase{"SearchHelp", "search --help", 0, "^Usage: rekovo-cli search DISK", kNothing},
        UsageCase{"ScanHelp", "scan --help", 0,
                  "^Usage: rekovo-cli scan (.|\n)*--found N(.|\n)*--deleted", kNothing},
        UsageCase{"CatHelp", "cat -h", 0, "^Usage: rekovo-cli cat SOURCE PATH", kNothing},
        UsageCase{
            "RecoverHelp", "recover --help", 0,
            "^Usage: rekovo-cli recover (.|\n)*--to DIR(.|\n)*--on-collision(.|\n)*Exit codes",
            kNothing},
        UsageCase{"HelpWinsOverAMistake", "scan --zip --help", 0, "^Usage: rekovo-cli scan",
                  kNothing},
        UsageCase{"HelpOnlyNamesTheCommandsOptions", "scan --help", 0, "^((?!--zip)(.|\n))*$",
                  kNothing},
        UsageCase{"NoCommand", "", 2, kNothing, "no command given\nTry 'rekovo-cli --help'"},
        UsageCase{"UnknownCommand", "frobnicate", 2, kNothing, "unknown command frobnicate"},
        UsageCase{"OptionBeforeCommand", "--json drives", 2, kNothing, "the command comes first"},
        UsageCase{"ScanTakesNoZip", "scan IMAGE --zip", 2, kNothing,
                  "^rekovo-cli: scan: unknown option --zip\nTry 'rekovo-cli scan --help'"},
        UsageCase{"CatTakesNoJson", "cat IMAGE FILE.TXT --json", 2, kNothing,
                  "cat: unknown option --json"},
        UsageCase{"SearchTakesNoDeleted", "search IMAGE --deleted", 2, kNothing,
                  "search: unknown option --deleted"},
        UsageCase{"DrivesTakeNoFound", "drives --found 1", 2, kNothing,
                  "drives: unknown option --found"},
        UsageCase{"RecoverTakesNoJson", "recover IMAGE --to DIR --json", 2, kNothing,
                  "recover: unknown option --json"},
        UsageCase{"UnknownEverywhere", "disks --bogus", 2, kNothing,
                  "disks: unknown option --bogus"},
        UsageCase{"MissingValueAtTheEnd", "scan IMAGE --found", 2, kNothing,
                  "--found needs a value"},
        UsageCase{"ValueThatIsAnOption", "recover IMAGE --to --zip", 2, kNothing,
                  "--to needs a value"},
        UsageCase{"FoundTwice", "scan IMAGE --found 1 --found 2", 2, kNothing,
                  "--found is given twice; it takes one value"},
        UsageCase{"ToTwice", "recover IMAGE --to DIR --to DIR", 2, kNothing, "--to is given twice"},
        UsageCase{"PolicyTwice", "recover IMAGE --to DIR --on-collision skip --on-collision rename",
                  2, kNothing, "--on-collision is given twice"},
        UsageCase{"SelectMayRepeat", "recover IMAGE --to DIR --select 'qq*' --select 'zz*'", 1,
                  kNothing, "no item matches --select"},
        UsageCase{"FlagMayRepeat", "scan IMAGE --deleted --deleted", 0, "\tdeleted\t", kNothing},
        UsageCase{"ScanNeedsASource", "scan", 2, kNothing, "scan: needs one SOURCE"},
        UsageCase{"ScanTakesOneSource", "scan IMAGE IMAGE", 2, kNothing, "scan: needs one SOURCE"},
        UsageCase{"CatNeedsAPath", "cat IMAGE", 2, kNothing, "cat: needs SOURCE and PATH"},
        UsageCase{"SearchNeedsADisk", "search", 2, kNothing, "search: needs one DISK"},
        UsageCase{"RecoverNeedsTo", "recover IMAGE", 2, kNothing, "recover: needs --to DIR"},
        UsageCase{"BadPolicy", "recover IMAGE --to DIR --on-collision maybe", 2, kNothing,
                  "--on-collision takes ask, skip or rename"},
        UsageCase{"BadFoundNumber", "scan IMAGE --found one", 2, kNothing,
                  "--found takes the number"},
        UsageCase{"DoubleDashEndsOptions", "scan -- --no-such-image", 3, kNothing,
                  "--no-such-image: No such file or directory"},
        UsageCase{"MissingSource", "scan /no/such/image", 3, kNothing,
                  "/no/such/image: No such file or directory"},
        UsageCase{"Done", "scan IMAGE", 0, "\texisting\t", kNothing},
        UsageCase{"NoSuchFile", "cat IMAGE no-such-file", 1, kNothing,
                  "no file no-such-file was found"}),
    test::CaseName());

}  // namespace
}  // namespace rekovo
