#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "cli/commands.h"
#include "cli/terminal_frontend.h"
#include "engine/context/recovery_context.h"
#include "engine/deleted_view.h"
#include "engine/utf8.h"
#include "output/exclusions.h"
#include "output/save_engine.h"
#include "output/save_job.h"
#include "output/selection.h"

namespace rekovo::cli {
namespace {

bool ParsePolicy(const std::string& text, CollisionPolicy& policy) {
    if (text == "ask") policy = CollisionPolicy::Ask;
    else if (text == "skip") policy = CollisionPolicy::Skip;
    else if (text == "rename") policy = CollisionPolicy::Rename;
    else return false;
    return true;
}

// The destination as a full path, or "" when it is not an existing folder.
std::string DestinationFolder(const std::string& path) {
    struct stat info {};
    char resolved[PATH_MAX];
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
    return realpath(path.c_str(), resolved) ? resolved : "";
}

void ChooseExclusions(RecoveryContext& ctx, const std::vector<std::string>& types) {
    for (const std::string& type : types) {
        std::u16string text = Utf8ToUtf16(type);
        if (FindExcludedType(ctx, text) == -1) AddExcludedType(ctx, text);
        ctx.exclusionsOn = true;
    }
}

}  // namespace

int RecoverCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args) {
    if (args.positional.size() != 1) return Usage("recover takes one SOURCE");
    if (args.value("--to").empty()) return Usage("recover needs --to DIR");
    CollisionPolicy policy{};
    if (!ParsePolicy(args.value("--on-collision", "ask"), policy))
        return Usage("--on-collision takes ask, skip or rename");
    std::string destination = DestinationFolder(args.value("--to"));
    if (destination.empty()) return Usage("--to " + args.value("--to") + " is not an existing folder");

    int exitCode = EXIT_DONE;
    if (!OpenAndScanSource(ctx, ui, args, args.positional[0], exitCode)) return exitCode;
    if (exitCode != EXIT_DONE) return exitCode;

    bool deletedRule = args.has("--deleted");
    if (deletedRule) MarkDeletedItems(ctx.rootItem);
    std::vector<std::u16string> patterns;
    for (const std::string& pattern : args.all("--select")) patterns.push_back(Utf8ToUtf16(pattern));
    if (SelectItems(ctx, patterns, deletedRule) == 0) {
        std::fprintf(stderr, "rekovo-cli: no item matches --select\n");
        return EXIT_STOPPED;
    }
    CountTicked(ctx, deletedRule);
    ChooseExclusions(ctx, args.all("--exclude"));
    ctx.compressOutput = args.has("--zip");
    SetDestination(ctx, destination);
    ui.setCollisionPolicy(policy);
    uint32_t result = RunSaveJob(ctx);
    if (result == SAVE_STOPPED) std::fprintf(stderr, "rekovo-cli: save stopped; not every item was saved\n");
    return result == SAVE_COMPLETED ? EXIT_DONE : EXIT_STOPPED;
}

}  // namespace rekovo::cli
