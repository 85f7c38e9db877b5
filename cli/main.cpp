// rekovo-cli: the command-line front end of the recovery engine.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/item_listing.h"
#include "cli/open_source.h"
#include "cli/terminal_frontend.h"
#include "disk/sector_reader.h"
#include "engine/context/recovery_context.h"
#include "engine/deleted_view.h"
#include "engine/extract/extract_file.h"
#include "engine/extract/output_sink.h"
#include "engine/item_node.h"
#include "engine/scan_driver.h"

namespace rekovo::cli {
namespace {

enum ExitCode { EXIT_DONE = 0, EXIT_STOPPED = 1, EXIT_USAGE = 2, EXIT_SOURCE = 3 };

const char* const kUsage =
    "Usage:\n"
    "  rekovo-cli scan SOURCE [--deleted] [--json]   list every found item\n"
    "  rekovo-cli cat SOURCE PATH                    write one found file to stdout\n"
    "SOURCE is a partition device or a volume image. Raw devices need root.\n";

std::atomic<uint32_t>* stopFlag = nullptr;

// Ctrl-C asks the running operation to stop; it ends with what it has.
void RequestStop(int) {
    if (stopFlag) stopFlag->store(0);
}

int Usage(const std::string& problem) {
    std::fprintf(stderr, "rekovo-cli: %s\n%s", problem.c_str(), kUsage);
    return EXIT_USAGE;
}

struct Arguments {
    std::vector<std::string> positional;
    bool deleted = false;
    bool json = false;
};

bool ParseArguments(int argc, char** argv, Arguments& args, std::string& problem) {
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--deleted") {
            args.deleted = true;
        } else if (arg == "--json") {
            args.json = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            problem = "unknown option " + arg;
            return false;
        } else {
            args.positional.push_back(arg);
        }
    }
    return true;
}

// Opens the source and builds its tree; false with the exit code on failure.
bool OpenAndScan(RecoveryContext& ctx, TerminalFrontend& ui, const std::string& source,
                 int& exitCode) {
    std::string error;
    ctx.keepRunning = 1;
    if (!OpenVolume(ctx, source, error)) {
        std::fprintf(stderr, "rekovo-cli: %s\n", error.c_str());
        exitCode = EXIT_SOURCE;
        return false;
    }
    uint32_t completed = RunScan(ctx, DRIVE_MOUNTED, &ui);
    ui.finishProgress();
    exitCode = completed ? EXIT_DONE : EXIT_STOPPED;
    if (!completed) std::fprintf(stderr, "rekovo-cli: scan stopped; the list is incomplete\n");
    return true;
}

int Scan(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args) {
    if (args.positional.size() != 1) return Usage("scan takes one SOURCE");
    int exitCode = EXIT_DONE;
    if (!OpenAndScan(ctx, ui, args.positional[0], exitCode)) return exitCode;
    if (args.deleted) MarkDeletedItems(ctx.rootItem);
    PrintItems(ctx.rootItem, args.deleted, args.json, stdout);
    return exitCode;
}

int Cat(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args) {
    if (args.positional.size() != 2) return Usage("cat takes SOURCE and PATH");
    int exitCode = EXIT_DONE;
    if (!OpenAndScan(ctx, ui, args.positional[0], exitCode)) return exitCode;
    const ItemNode* node = FindItemByPath(ctx.rootItem, args.positional[1]);
    if (!node || node->isFolder()) {
        std::fprintf(stderr, "rekovo-cli: no file %s was found\n", args.positional[1].c_str());
        return EXIT_STOPPED;
    }
    ctx.keepRunning = 1;
    FdOutputSink output(STDOUT_FILENO);
    try {
        ctx.currentFileBytes = 0;
        if (ExtractFile(ctx, *node, output) != 1) {
            std::fprintf(stderr, "rekovo-cli: the content of %s could not be read\n",
                         args.positional[1].c_str());
            return EXIT_STOPPED;
        }
    } catch (const AbortException&) {
        return EXIT_STOPPED;
    }
    return EXIT_DONE;
}

}  // namespace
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
    if (!ParseArguments(argc, argv, args, problem)) return Usage(problem);

    TerminalFrontend ui;
    rekovo::RecoveryContext ctx;
    ctx.frontend = &ui;
    stopFlag = &ctx.keepRunning;
    std::signal(SIGINT, RequestStop);
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a write error instead
    if (command == "scan") return Scan(ctx, ui, args);
    if (command == "cat") return Cat(ctx, ui, args);
    return Usage("unknown command " + command);
}
