#include <cstdio>
#include <cstdlib>

#include "cli/commands.h"
#include "cli/terminal_frontend.h"
#include "engine/context/recovery_context.h"
#include "engine/name_escape.h"
#include "engine/utf8.h"
#include "output/save_request.h"
#include "output/source_guard.h"

namespace rekovo::cli {
namespace {

bool ParsePolicy(const std::string& text, CollisionPolicy& policy) {
    if (text == "ask")
        policy = CollisionPolicy::Ask;
    else if (text == "skip")
        policy = CollisionPolicy::Skip;
    else if (text == "rename")
        policy = CollisionPolicy::Rename;
    else
        return false;
    return true;
}

// Where a burn keeps its cache unless --cache says: $TMPDIR, else /tmp.
std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

}  // namespace

int RecoverCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args) {
    const bool burn = args.values.count("--burn") != 0;
    if (burn && args.values.count("--to")) return Usage("--to and --burn do not go together");
    if (!burn && args.value("--to").empty()) return Usage("needs --to DIR or --burn DEVICE");
    if (!burn && (args.values.count("--label") || args.values.count("--cache")))
        return Usage("--label and --cache need --burn");
    CollisionPolicy policy{};
    if (!ParsePolicy(args.value("--on-collision", "ask"), policy))
        return Usage("--on-collision takes ask, skip or rename");
    SaveOptions options;
    std::string error;
    // Checked and made before the scan: a refused destination is told at
    // once, not after the scan, and nothing is made on the source. A burn's
    // cache location is checked the same way.
    const std::string folder = burn ? args.value("--cache", TemporaryFolder()) : args.value("--to");
    if (!MakeDestinationFolder(folder, args.positional[0], options.destination, error)) {
        std::fprintf(stderr, "rekovo-cli: cannot use the folder %s\n", error.c_str());
        return EXIT_STOPPED;
    }
    options.deletedView = args.has("--deleted");
    // Patterns match paths as listed; written again in that form, so that a
    // name typed as it is matches too.
    for (const std::string& pattern : args.all("--select"))
        options.select.push_back(Utf8ToUtf16(ListedPath(ParseListedPath(pattern))));
    for (const std::string& type : args.all("--exclude"))
        options.excludedTypes.push_back(Utf8ToUtf16(type));
    options.compress = args.has("--zip");
    options.skipOverwritten = args.has("--skip-overwritten");

    ui.setCollisionPolicy(policy);
    if (burn) {
        options.mode = SAVE_TO_BURN_CACHE;
        return RecoverBurn(ctx, ui, args, options);
    }

    int exitCode = EXIT_DONE;
    if (!OpenAndScanSource(ctx, ui, args, args.positional[0], exitCode)) return exitCode;
    if (exitCode != EXIT_DONE) return exitCode;

    ui.beginPhase(Phase::Save, ctx);
    const SaveRequestResult saved = SaveWithOptions(ctx, options);
    if (saved.nothingSelected) {
        std::fprintf(stderr, "rekovo-cli: no item matches --select\n");
        return EXIT_STOPPED;
    }
    if (saved.result == SaveResult::Stopped)
        std::fprintf(stderr, "rekovo-cli: save stopped; not every item was saved\n");
    return saved.result == SaveResult::Completed ? EXIT_DONE : EXIT_STOPPED;
}

}  // namespace rekovo::cli
