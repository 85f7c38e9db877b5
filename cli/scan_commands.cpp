/*
 * Lists the items of a scanned source, or writes one found file to stdout. Both commands go
 * through OpenAndScanSource, which calls OpenAndScan here for a plain volume or partition; that
 * parses --partition, opens the source and runs the scan over the shared RecoveryContext, whose
 * item tree the commands then read. Diagnostics go to stderr, apart from the listing or file bytes
 * on stdout.
 */
#include <unistd.h>

#include <cstdio>

#include "cli/commands.h"
#include "cli/item_listing.h"
#include "cli/open_source.h"
#include "cli/stdout_text.h"
#include "cli/terminal_frontend.h"
#include "engine/context/recovery_context.h"
#include "engine/extract/extract_file.h"
#include "engine/extract/output_sink.h"
#include "engine/item_node.h"
#include "engine/item_path.h"
#include "engine/listing_facts.h"
#include "engine/name_escape.h"
#include "engine/scan_driver.h"

namespace rekovo::cli {

// Notes are printed whatever the outcome. A stopped scan and one ended by an error share
// EXIT_STOPPED; the message after the switch is what tells the error apart.
int ScanExitCode(const RecoveryContext& ctx, OperationOutcome outcome) {
    for (const std::string& note : ScanNotes(ctx.scanFacts))
        std::fprintf(stderr, "rekovo-cli: %s\n", note.c_str());
    switch (outcome) {
        case OperationOutcome::Completed:
            return EXIT_DONE;
        case OperationOutcome::Stopped:
            return EXIT_STOPPED;
        case OperationOutcome::EndedByError:
            break;
    }
    std::fprintf(stderr, "rekovo-cli: scan ended by an error; the list is incomplete\n");
    return EXIT_STOPPED;
}

namespace {

// --partition N: a partition number from 1; 0 when not given.
bool ParsePartition(const Arguments& args, uint32_t& number) {
    number = 0;
    if (!args.values.count("--partition")) return true;
    const std::string text = args.value("--partition");
    // Six digits at most keep std::stoul from throwing and the value within uint32_t: 999999
    // passes, 1000000 does not, 007 gives 7. Signs and spaces are refused, as is 0, which stands
    // for no partition given.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = static_cast<uint32_t>(std::stoul(text));
    return number != 0;
}

}  // namespace

// False means nothing was scanned and exitCode says why. True means a scan ran, even one stopped
// or ended by an error, so callers must look at exitCode too before taking the tree as complete.
bool OpenAndScan(RecoveryContext& ctx, TerminalFrontend& ui, const std::string& source,
                 const Arguments& args, int& exitCode) {
    uint32_t partition = 0;
    if (!ParsePartition(args, partition)) {
        exitCode = Usage("--partition takes a partition number, from 1, as drives lists it");
        return false;
    }
    std::string error;
    if (!OpenSource(ctx, source, partition, error)) {
        std::fprintf(stderr, "rekovo-cli: %s\n", error.c_str());
        exitCode = EXIT_SOURCE;
        return false;
    }
    ui.beginPhase(Phase::Scan, ctx);
    exitCode = ScanExitCode(ctx, RunScan(ctx, DriveSource::Mounted));
    return true;
}

int ScanCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args) {
    int exitCode = EXIT_DONE;
    if (!OpenAndScanSource(ctx, ui, args, args.positional[0], exitCode)) return exitCode;
    const bool deletedOnly = args.has("--deleted");
    // A person at a terminal gets the fields named and the counts; a
    // program reading the listing gets the lines alone.
    const bool json = args.has("--json");
    const bool forPerson = !json && isatty(STDOUT_FILENO);
    // --json wins over --condition when both are given.
    const ListingFormat format = json                      ? ListingFormat::Json
                                 : args.has("--condition") ? ListingFormat::TsvWithCondition
                                                           : ListingFormat::Tsv;
    if (forPerson)
        Print(std::string(kListingHeader) +
              (format == ListingFormat::TsvWithCondition ? kConditionHeader : "") + "\n");
    const ListedCounts counts = PrintItems(ctx, {deletedOnly, args.has("--streams"), format});
    if (forPerson)
        Print(std::to_string(counts.items) + " items, " + std::to_string(counts.deleted) +
              " of them deleted\n");
    return exitCode;
}

int CatCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args) {
    int exitCode = EXIT_DONE;
    if (!OpenAndScanSource(ctx, ui, args, args.positional[0], exitCode)) return exitCode;
    // The path as listed; a name that itself holds "\\t" may come unescaped.
    const ItemNode* node = FindItemByListedPath(ctx.rootItem, args.positional[1]);
    if (!node) node = FindItemByPath(ctx.rootItem, args.positional[1]);
    if (!node || node->isFolder()) {
        // The typed path is parsed and escaped again for the message, so control characters in it
        // do not reach the terminal raw.
        std::fprintf(stderr, "rekovo-cli: no file %s was found\n",
                     ListedPath(ParseListedPath(args.positional[1])).c_str());
        return EXIT_STOPPED;
    }
    const std::string path = ListedPathOf(*node);
    FdOutputSink output(STDOUT_FILENO);
    const FileExtraction extracted = ExtractFileAsOperation(ctx, *node, output);
    if (extracted.outcome == OperationOutcome::EndedByError) return EXIT_STOPPED;
    if (extracted.result != ExtractResult::Written) {
        std::fprintf(stderr, "rekovo-cli: the content of %s could not be read\n", path.c_str());
        return EXIT_STOPPED;
    }
    // By now the bytes are on stdout, so a shortfall can only be told by message and exit code:
    // 600 bytes written of a 1000-byte file gives EXIT_STOPPED. A file that is also partly
    // unreadable gets this message alone.
    if (extracted.bytes < node->size) {
        std::fprintf(stderr, "rekovo-cli: only %llu of the %llu bytes of %s were found\n",
                     static_cast<unsigned long long>(extracted.bytes),
                     static_cast<unsigned long long>(node->size), path.c_str());
        return EXIT_STOPPED;
    }
    if (extracted.unreadableBytes > 0) {
        std::fprintf(stderr,
                     "rekovo-cli: %llu bytes of %s could not be read from the source; they were "
                     "written as zeros\n",
                     static_cast<unsigned long long>(extracted.unreadableBytes), path.c_str());
        return EXIT_STOPPED;
    }
    return EXIT_DONE;
}

}  // namespace rekovo::cli
