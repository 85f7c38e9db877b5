#include <unistd.h>

#include <cstdio>

#include "cli/commands.h"
#include "cli/item_listing.h"
#include "cli/open_source.h"
#include "cli/terminal_frontend.h"
#include "disk/sector_reader.h"
#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "engine/deleted_view.h"
#include "engine/extract/extract_file.h"
#include "engine/extract/output_sink.h"
#include "engine/item_node.h"
#include "engine/scan_driver.h"

namespace rekovo::cli {

int ScanExitCode(OperationOutcome outcome) {
    switch (outcome) {
        case OperationOutcome::Completed:
            return EXIT_DONE;
        case OperationOutcome::Stopped:
            std::fprintf(stderr, "rekovo-cli: scan stopped; the list is incomplete\n");
            return EXIT_STOPPED;
        case OperationOutcome::EndedByError:
            break;
    }
    std::fprintf(stderr, "rekovo-cli: scan ended by an error; the list is incomplete\n");
    return EXIT_STOPPED;
}

bool OpenAndScan(RecoveryContext& ctx, TerminalFrontend& ui, const std::string& source,
                 int& exitCode) {
    std::string error;
    if (!OpenVolume(ctx, source, error)) {
        std::fprintf(stderr, "rekovo-cli: %s\n", error.c_str());
        exitCode = EXIT_SOURCE;
        return false;
    }
    exitCode = ScanExitCode(RunScan(ctx, DRIVE_MOUNTED, &ui));
    return true;
}

int ScanCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args) {
    if (args.positional.size() != 1) return Usage("scan takes one SOURCE");
    int exitCode = EXIT_DONE;
    if (!OpenAndScanSource(ctx, ui, args, args.positional[0], exitCode)) return exitCode;
    bool deletedOnly = args.has("--deleted");
    if (deletedOnly) MarkDeletedItems(ctx.rootItem);
    PrintItems(ctx.rootItem, deletedOnly, args.has("--json"), stdout);
    return exitCode;
}

int CatCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args) {
    if (args.positional.size() != 2) return Usage("cat takes SOURCE and PATH");
    int exitCode = EXIT_DONE;
    if (!OpenAndScanSource(ctx, ui, args, args.positional[0], exitCode)) return exitCode;
    const std::string& path = args.positional[1];
    const ItemNode* node = FindItemByPath(ctx.rootItem, path);
    if (!node || node->isFolder()) {
        std::fprintf(stderr, "rekovo-cli: no file %s was found\n", path.c_str());
        return EXIT_STOPPED;
    }
    FdOutputSink output(STDOUT_FILENO);
    int extracted = 0;
    const OperationOutcome outcome = RunOperation(ctx, [&] {
        ctx.currentFileBytes = 0;
        extracted = ExtractFile(ctx, *node, output);
    });
    if (outcome == OperationOutcome::EndedByError) return EXIT_STOPPED;
    if (extracted != 1) {
        std::fprintf(stderr, "rekovo-cli: the content of %s could not be read\n", path.c_str());
        return EXIT_STOPPED;
    }
    return EXIT_DONE;
}

}  // namespace rekovo::cli
