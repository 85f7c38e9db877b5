// rekovo-cli: the command-line front end of the recovery engine.

#include <csignal>
#include <cstdio>
#include <string>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/terminal_frontend.h"
#include "engine/context/recovery_context.h"

namespace rekovo::cli {
namespace {

const char* const kUsage =
    "Usage:\n"
    "  rekovo-cli drives [IMAGE...] [--json]         list the logical drives\n"
    "  rekovo-cli disks [IMAGE...] [--json]          list the physical disks\n"
    "  rekovo-cli search DISK [--sector-size N] [--json]  search a disk for lost drives\n"
    "  rekovo-cli scan SOURCE [--deleted] [--json]   list every found item\n"
    "  rekovo-cli scan DISK --found N [...]          the same for lost drive N of DISK\n"
    "  rekovo-cli cat SOURCE PATH [--found N]        write one found file to stdout\n"
    "  rekovo-cli recover SOURCE --to DIR [--found N] [--deleted] [--select PATTERN]...\n"
    "                    [--exclude EXT]... [--zip] [--on-collision ask|skip|rename]\n"
    "                                                save found items into the folder DIR\n"
    "    --select  wildcard pattern (* and ?) on item paths, e.g. 'Documents/*' or '*.jpg';\n"
    "              none: every item of the view\n"
    "    --exclude leave out files with this extension (without the dot)\n"
    "    --zip     pack the items into VTR.zip (VTR.partN.zip when large) in DIR\n"
    "    --on-collision  when a name is taken: ask (on a terminal; otherwise skip),\n"
    "              skip, or rename (the item's key is put in front of its name)\n"
    "SOURCE is a partition device or a volume image, DISK a whole disk or disk\n"
    "image (read as 512-byte sectors unless --sector-size says). Raw devices need root.\n"
    "Exit codes: 0 done, 1 stopped or finished with errors, 2 bad usage,\n"
    "3 the source could not be opened or recognised.\n";

using Command = int (*)(RecoveryContext&, TerminalFrontend&, const Arguments&);

struct Verb {
    const char* name;
    Command run;
};

const Verb kVerbs[] = {
    {"scan", ScanCommand},
    {"cat", CatCommand},
    {"drives", DrivesCommand},
    {"disks", DisksCommand},
    {"search", SearchCommand},
    {"recover", RecoverCommand},
};

std::atomic<uint32_t>* stopFlag = nullptr;

// Ctrl-C asks the running operation to stop; it ends with what it has.
void RequestStop(int) {
    if (stopFlag) stopFlag->store(0);
}

}  // namespace

int Usage(const std::string& problem) {
    std::fprintf(stderr, "rekovo-cli: %s\n%s", problem.c_str(), kUsage);
    return EXIT_USAGE;
}

}  // namespace rekovo::cli

int main(int argc, char** argv) {
    using namespace rekovo::cli;
    if (argc < 2) return Usage("no command given");
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return EXIT_DONE;
    }
    Arguments args;
    std::string problem;
    if (!ParseArguments(argc, argv, 2, args, problem)) return Usage(problem);

    TerminalFrontend ui;
    rekovo::RecoveryContext ctx;
    ctx.frontend = &ui;
    stopFlag = &ctx.keepRunning;
    std::signal(SIGINT, RequestStop);
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a write error instead
    for (const Verb& verb : kVerbs)
        if (command == verb.name) return verb.run(ctx, ui, args);
    return Usage("unknown command " + command);
}
