#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cli/commands.h"
#include "cli/item_listing.h"
#include "cli/terminal_frontend.h"
#include "engine/context/recovery_context.h"
#include "engine/deleted_view.h"
#include "engine/item_tree.h"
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

// Makes the destination folder and its parents when missing, as mkdir -p;
// its full path, or "" with the reason.
std::string DestinationFolder(const std::string& path, std::string& error) {
    std::error_code failure;
    std::filesystem::create_directories(path, failure);
    struct stat info {};
    if (!failure && (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
        failure = std::make_error_code(std::errc::not_a_directory);
    char resolved[PATH_MAX];
    if (!failure && !realpath(path.c_str(), resolved)) failure = {errno, std::generic_category()};
    if (!failure) return resolved;
    error = path + ": " + failure.message();
    return "";
}

void ChooseExclusions(RecoveryContext& ctx, const std::vector<std::string>& types) {
    for (const std::string& type : types) {
        // ".jpg" names the same type as "jpg".
        std::u16string text = Utf8ToUtf16(type.size() > 1 && type[0] == '.' ? type.substr(1) : type);
        if (FindExcludedType(ctx, text) == -1) AddExcludedType(ctx, text);
        ctx.exclusionsOn = true;
    }
}

}  // namespace

int RecoverCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args) {
    if (args.value("--to").empty()) return Usage("needs --to DIR");
    CollisionPolicy policy{};
    if (!ParsePolicy(args.value("--on-collision", "ask"), policy))
        return Usage("--on-collision takes ask, skip or rename");
    std::string error;
    std::string destination = DestinationFolder(args.value("--to"), error);
    if (destination.empty()) {
        std::fprintf(stderr, "rekovo-cli: cannot use the folder %s\n", error.c_str());
        return EXIT_STOPPED;
    }

    int exitCode = EXIT_DONE;
    if (!OpenAndScanSource(ctx, ui, args, args.positional[0], exitCode)) return exitCode;
    if (exitCode != EXIT_DONE) return exitCode;

    bool deletedRule = args.has("--deleted");
    if (deletedRule) MarkDeletedItems(ctx.rootItem);
    std::vector<std::u16string> patterns;
    for (const std::string& pattern : args.all("--select")) patterns.push_back(Utf8ToUtf16(UnescapeListedPath(pattern)));
    if (SelectItems(ctx, patterns, deletedRule) == 0) {
        std::fprintf(stderr, "rekovo-cli: no item matches --select\n");
        return EXIT_STOPPED;
    }
    // An empty "Lost" holds nothing to save; no folder is made for it.
    if (ItemNode* lost = LostFolder(ctx); lost && !lost->firstChild) lost->ticked = 0;
    CountTicked(ctx, deletedRule);
    ChooseExclusions(ctx, args.all("--exclude"));
    ctx.compressOutput = args.has("--zip");
    SetDestination(ctx, destination);
    ui.setCollisionPolicy(policy);
    ui.beginPhase(Phase::Save, ctx);
    uint32_t result = RunSaveJob(ctx);
    if (result == SAVE_STOPPED) std::fprintf(stderr, "rekovo-cli: save stopped; not every item was saved\n");
    return result == SAVE_COMPLETED ? EXIT_DONE : EXIT_STOPPED;
}

}  // namespace rekovo::cli
