// rekovo-cli: the command-line front end of the recovery engine.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/open_source.h"
#include "cli/stdout_text.h"
#include "cli/terminal_frontend.h"
#include "engine/context/recovery_context.h"

namespace rekovo::cli {
namespace {

using Command = int (*)(RecoveryContext&, TerminalFrontend&, const Arguments&);

// The largest size_t, so that RunVerb's test count > maxPositional can't be true for a command
// that takes this as its maximum.
constexpr size_t kAny = static_cast<size_t>(-1);

// One row of the command table. The same row drives parsing, the count check, the help text and
// the call itself, so a command is described in one place.
struct Verb {
    const char* name;
    Command run;
    const char* synopsis;  // after "rekovo-cli NAME "
    const char* summary;
    size_t minPositional, maxPositional;
    // What Usage prints when the count of positional arguments is out of range. It is empty in the
    // rows that run from 0 to kAny, since no count fails there.
    const char* positionalProblem;
    // In brace order: flags without a value, options given with one value, options that may be
    // repeated. ParseArguments works from these sets, and Takes picks the help lines from them.
    OptionRules options;
    // The command writes nothing but its output on stdout: its context is
    // left for the process's end to free (leftContext).
    bool outputOnly;
};

// PrintUsage lists the commands in this order. Further lines of a synopsis carry their own indent.
// An option that a synopsis leaves out, such as --sector-size for scan, still appears under
// "Options:" in that command's help, because that part is built from the option sets.
const Verb kVerbs[] = {
    {"drives",
     DrivesCommand,
     "[IMAGE...] [--json]",
     "list the logical drives (or the given images)",
     0,
     kAny,
     "",
     {{"--json"}, {}, {}},
     false},
    {"disks",
     DisksCommand,
     "[IMAGE...] [--json]",
     "list the physical disks (or the given images)",
     0,
     kAny,
     "",
     {{"--json"}, {}, {}},
     false},
    {"search",
     SearchCommand,
     "DISK [--sector-size N] [--json]",
     "search a whole disk for lost drives",
     1,
     1,
     "needs one DISK",
     {{"--json"}, {"--sector-size"}, {}},
     false},
    {"scan",
     ScanCommand,
     "SOURCE [--found N | --partition N] [--deep] [--deleted] [--streams] [--condition]\n"
     "                [--json]",
     "list every found item",
     1,
     1,
     "needs one SOURCE",
     {{"--deep", "--deleted", "--streams", "--condition", "--json"},
      {"--found", "--partition", "--sector-size"},
      {}},
     true},
    {"cat",
     CatCommand,
     "SOURCE PATH [--found N | --partition N] [--deep]",
     "write one found file to stdout",
     2,
     2,
     "needs SOURCE and PATH",
     {{"--deep"}, {"--found", "--partition", "--sector-size"}, {}},
     true},
    {"recover",
     RecoverCommand,
     "SOURCE (--to DIR | --burn DEVICE [--label TEXT] [--cache DIR])\n"
     "                   [--found N | --partition N] [--deep] [--deleted] [--select PATTERN]...\n"
     "                   [--exclude EXT]... [--zip] [--on-collision ask|skip|rename]\n"
     "                   [--skip-overwritten]",
     "save found items into the folder DIR, or burn them to a CD/DVD/BD",
     1,
     1,
     "needs one SOURCE",
     {{"--deep", "--deleted", "--zip", "--skip-overwritten"},
      {"--to", "--burn", "--label", "--cache", "--found", "--partition", "--on-collision",
       "--sector-size"},
      {"--select", "--exclude"}},
     false},
    {"burners",
     BurnersCommand,
     "[stdio:FILE...]",
     "list the CD/DVD/BD drives that can burn (and the given disc image files)",
     0,
     kAny,
     "",
     {{}, {}, {}},
     false},
};

// The option is the key looked up in a command's sets; the text is printed as it stands, so it
// repeats the option's name and holds the indent of its further lines.
struct OptionHelp {
    const char* option;
    const char* text;
};

// Each text is shared by every command that takes the option, so it has to hold for all of them.
// An option with no row here would still be parsed but would not show in any command's help.
const OptionHelp kOptionHelp[] = {
    {"--found", "--found N     lost drive N of the whole disk SOURCE, as numbered by search"},
    {"--partition",
     "--partition N  partition N of the whole-disk image SOURCE, as drives\n"
     "                lists it (its partition table's number)"},
    {"--sector-size",
     "--sector-size N  read a whole-disk image as N-byte sectors: 512 (the\n"
     "                default), 1024, 2048 or 4096"},
    {"--deep",
     "--deep        after the scan, look in the clusters no found item holds:\n"
     "                folders whose entries are gone go under Lost/, files found\n"
     "                by their content under Carved/TYPE/ (fSECTOR.TYPE; a name\n"
     "                with -size-guessed where the file's end was not found);\n"
     "                a SOURCE with no volume is read whole"},
    {"--deleted", "--deleted     only deleted items and the folders that lead to them"},
    {"--streams", "--streams     also the named data streams of NTFS files, as FILE:STREAM"},
    {"--condition",
     "--condition   a seventh field: a deleted file's condition (good, partly\n"
     "                overwritten, overwritten, unknown), \"-\" for other items"},
    {"--json", "--json        a JSON array instead of tab-separated lines"},
    {"--to", "--to DIR      the folder to save into; made when it does not exist"},
    {"--select",
     "--select PATTERN  wildcard pattern (* and ?) on item paths as listed,\n"
     "                e.g. 'Documents/*' or '*.jpg'; none: every item; a stream\n"
     "                (FILE:STREAM) only by a pattern that holds ':'"},
    {"--exclude", "--exclude EXT leave out files with this extension (jpg or .jpg)"},
    {"--skip-overwritten",
     "--skip-overwritten  leave out deleted files whose clusters all,\n"
     "                or whose first one, now belong to other files"},
    {"--zip",
     "--zip         pack the items into VTR.zip (VTR.partN.zip when large) in DIR\n"
     "                (with --burn: the archives are burned)"},
    {"--burn",
     "--burn DEVICE  burn the items to the disc in DEVICE, as burners lists it,\n"
     "                or to a disc image file given as stdio:FILE; another session\n"
     "                is added to a disc that has one"},
    {"--label", "--label TEXT  the disc's volume label (Vantrel unless given)"},
    {"--cache",
     "--cache DIR   where the items are gathered before the burn (a new folder\n"
     "                in DIR, removed after; DIR is $TMPDIR or /tmp unless given)"},
    {"--on-collision",
     "--on-collision  when a name is taken: ask (on a terminal; otherwise\n"
     "                skip), skip, or rename (the item's key goes in front)"},
};

// The exit codes are spelled out here by hand, so a change to the EXIT_ constants has to be
// repeated in this text.
const char* const kNotes =
    "SOURCE is a partition device or a volume image, DISK a whole disk or disk\n"
    "image. A raw device you may not read is asked of UDisks2, read-only, which\n"
    "may ask for a password; else it needs root or membership of the disk group.\n"
    "Exit codes: 0 done, 1 stopped or finished with errors, 2 bad usage,\n"
    "3 the source could not be opened or recognised.\n";

// Null until Run has recognised the command; Usage then names the command in its message.
const Verb* currentVerb = nullptr;
// The context of the last command that wrote nothing but its output, still
// reachable here: the process's end frees a large tree at once, faster than
// its millions of blocks freed one by one.
RecoveryContext* leftContext = nullptr;
// Points into the running command's context, at its keepRunning. It must be null or point into a
// living context whenever SIGINT can arrive.
std::atomic<uint32_t>* stopFlag = nullptr;

// Ctrl-C asks the running operation to stop; it ends with what it has. A
// plain store, not StopOperation: a signal handler may not take the pause
// gate's lock, and the command line never pauses.
void RequestStop(int) {
    // Null once a command's context is about to be freed; Ctrl-C then does nothing.
    if (stopFlag) stopFlag->store(0);
}

// Looks in all three sets: --select is among recover's repeated options, so recover takes it,
// while scan has it in none.
bool Takes(const Verb& verb, const std::string& option) {
    return verb.options.flags.count(option) || verb.options.single.count(option) ||
           verb.options.repeated.count(option);
}

void PrintVerbUsage(const Verb& verb) {
    std::string text = std::string("Usage: rekovo-cli ") + verb.name + " " + verb.synopsis +
                       "\n  " + verb.summary + "\n";
    // The heading goes out with the first option that matches, so burners, which takes no options,
    // gets no empty "Options:" part.
    bool first = true;
    for (const OptionHelp& help : kOptionHelp) {
        if (!Takes(verb, help.option)) continue;
        text += std::string(first ? "Options:\n" : "") + "  " + help.text + "\n";
        first = false;
    }
    Print(text + kNotes);
}

// Where the windows' help pages were installed beside this program; "" when
// it runs from a build tree.
std::string InstalledHelpPage() {
    std::error_code error;
    // The link leads to the program file itself, so the page is found whatever directory or name
    // the program was started by.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "";
    const std::filesystem::path page =
        (program.parent_path() / REKOVO_HELP_FROM_BIN / "index.htm").lexically_normal();
    // With the error_code overload a path that can't be examined gives false instead of throwing,
    // and the usage text then simply leaves the page out.
    return std::filesystem::is_regular_file(page, error) ? page.string() : "";
}

void PrintUsage() {
    std::string text = "Usage: rekovo-cli COMMAND [ARGUMENTS] [OPTIONS]\n";
    for (const Verb& verb : kVerbs)
        text += std::string("  rekovo-cli ") + verb.name + " " + verb.synopsis + "\n      " +
                verb.summary + "\n";
    text +=
        "rekovo-cli COMMAND --help shows a command's options; rekovo-cli --version its version.\n";
    text += "Help for the windows: start rekovo, then Help (F1)";
    const std::string page = InstalledHelpPage();
    // Ends the sentence begun above: with a full stop, or with the page's path when one was found.
    text += page.empty() ? ".\n" : "; the same pages are in " + page + "\n";
    Print(text + kNotes);
}

int PrintVersion() {
    Print(std::string("rekovo-cli ") + REKOVO_VERSION + "\n");
    return EXIT_DONE;
}

// Only an exact name matches; abbreviations and other cases give null. The result points into the
// static table, so it can be kept in currentVerb.
const Verb* FindVerb(const std::string& name) {
    for (const Verb& verb : kVerbs)
        if (name == verb.name) return &verb;
    return nullptr;
}

// The word asked for among the verb's arguments, before any "--": "--help",
// "--version" or "".
std::string AskedFor(int argc, char** argv) {
    // Starts at 2 because argv[0] is the program and argv[1] the command. The first match wins:
    // "scan --version --help" prints the version.
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h" || arg == "--version")
            return arg == "-h" ? "--help" : arg;
    }
    return "";
}

// Answers help and version, then parses, checks the count, and only then builds a context and runs
// the command. Bad usage therefore ends before any context exists.
int RunVerb(const Verb& verb, int argc, char** argv) {
    // Looked for before parsing, so "cat --help" shows the help although SOURCE and PATH are
    // absent.
    const std::string asked = AskedFor(argc, argv);
    if (asked == "--help") {
        PrintVerbUsage(verb);
        return EXIT_DONE;
    }
    if (asked == "--version") return PrintVersion();
    Arguments args;
    std::string problem;
    if (!ParseArguments(argc, argv, 2, verb.options, args, problem)) return Usage(problem);
    const size_t count = args.positional.size();
    // For cat both limits are 2, so one argument or three end here; search accepts exactly one.
    if (count < verb.minPositional || count > verb.maxPositional)
        return Usage(verb.positionalProblem);

    UseTerminalAuthorisationAgent();
    // Declared before the context, which keeps a pointer to it, so that it is destroyed after the
    // context. A context left in leftContext outlives it and must not be run again.
    TerminalFrontend ui;
    auto ctx = std::make_unique<RecoveryContext>();
    ctx->frontend = &ui;
    // Set before the handler is installed, so that the first Ctrl-C already finds the flag.
    stopFlag = &ctx->keepRunning;
    std::signal(SIGINT, RequestStop);
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a write error instead
    const int exitCode = verb.run(*ctx, ui, args);
    // release() gives up ownership, so the destructor doesn't run on return. stopFlag may stay set
    // here, as keepRunning lives as long as the process.
    if (verb.outputOnly) {
        leftContext = ctx.release();
    } else {
        // Cleared before the return frees the context; a later Ctrl-C would otherwise write into
        // freed memory.
        stopFlag = nullptr;
    }
    return exitCode;
}

}  // namespace

// Returns the exit code, so that callers can end with "return Usage(...)". For scan without a
// source it prints "rekovo-cli: scan: needs one SOURCE" and points to "rekovo-cli scan --help";
// before a command is known both mentions of it drop out.
int Usage(const std::string& problem) {
    const std::string verb = currentVerb ? currentVerb->name : "";
    // The joined strings are temporaries that live until the whole call ends, so their c_str()
    // pointers hold while fprintf reads them.
    std::fprintf(stderr, "rekovo-cli: %s%s\nTry 'rekovo-cli %s--help' for more information.\n",
                 verb.empty() ? "" : (verb + ": ").c_str(), problem.c_str(),
                 verb.empty() ? "" : (verb + " ").c_str());
    return EXIT_USAGE;
}

namespace {

// A command must not end as if its list had been written when it was not.
int CheckStdout(int exitCode) {
    const int failure = StdoutFailure();
    if (!failure) return exitCode;
    std::fprintf(stderr, "rekovo-cli: cannot write to stdout: %s\n", std::strerror(failure));
    // Only a success is turned into a failure; a code that already tells of a problem, such as bad
    // usage, is kept.
    return exitCode == EXIT_DONE ? EXIT_STOPPED : exitCode;
}

}  // namespace

int Run(int argc, char** argv) {
    if (argc < 2) return Usage("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage();
        return EXIT_DONE;
    }
    if (command == "--version") return PrintVersion();
    if (const Verb* verb = FindVerb(command)) {
        // Set before RunVerb, so that its usage errors already name the command.
        currentVerb = verb;
        return RunVerb(*verb, argc, argv);
    }
    // Catches an option put first, as in "--deep scan". A lone "-" is too short for this and is
    // reported as an unknown command.
    if (command.size() > 1 && command[0] == '-')
        return Usage("the command comes first, then its options: rekovo-cli COMMAND ... " +
                     command);
    return Usage("unknown command " + command);
}

}  // namespace rekovo::cli

int main(int argc, char** argv) {
    using namespace rekovo::cli;
    // Wrapped around Run as a whole, so that help and version output is checked for write errors
    // as well as a command's list.
    return CheckStdout(Run(argc, argv));
}
