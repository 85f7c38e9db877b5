/*
 * Carries a front end's save options through to the save job. A destination is first judged
 * without writing, then made and resolved to a full path. The choice of items sets the ticks,
 * counts them, and stores exclusions and compression in the context, where the job finds them.
 * SaveWithOptions ties the choice, the destination and the job together, and stops before the last
 * two when nothing was selected.
 */
#include "output/save_request.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "browse/selection.h"
#include "engine/context/recovery_context.h"
#include "engine/deleted_view.h"
#include "engine/item_tree.h"
#include "engine/item_walk.h"
#include "output/exclusions.h"
#include "output/save_job.h"
#include "output/source_guard.h"

namespace rekovo {
namespace {

void AddExclusions(RecoveryContext& ctx, const std::vector<std::u16string>& types) {
    for (const std::u16string& type : types) {
        // Drops one leading dot, so ".jpg" becomes "jpg"; a lone "." is kept, as removing it would
        // leave an empty type.
        const std::u16string text = type.size() > 1 && type[0] == u'.' ? type.substr(1) : type;
        if (FindExcludedType(ctx, text) == -1) AddExcludedType(ctx, text);
        // Turned on even for a type that was already listed, but an empty list leaves the switch
        // as it was.
        ctx.exclusionsOn = true;
    }
}

// Files whose content now belongs to other files are not chosen; the ticked
// totals are counted after.
void UntickOverwritten(RecoveryContext& ctx) {
    ForEachItem(ctx.rootItem, [](ItemNode* node, size_t) {
        if (node->condition() == FileCondition::Overwritten) node->ticked = 0;
        return true;
    });
}

}  // namespace

std::string DestinationRefusal(const std::string& path, const std::string& sourcePath) {
    if (path.empty()) return "no destination folder was given";
    const std::string onSource = CheckDestination(path, sourcePath);
    if (!onSource.empty()) return path + ": " + onSource;
    // Told for the path asked for: that is the folder that cannot be used.
    const std::string existing = NearestExistingFolder(path);
    struct stat info {};
    if (stat(existing.c_str(), &info) != 0) return path + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return path + ": " + std::strerror(ENOTDIR);
    struct statvfs volume {};
    // A failing statvfs is no refusal; the access check below still decides.
    if (statvfs(existing.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
        return path + ": " + std::strerror(EROFS);
    // Making entries in a folder takes both write and search permission.
    if (access(existing.c_str(), W_OK | X_OK) != 0) return path + ": " + std::strerror(errno);
    return "";
}

bool MakeDestinationFolder(const std::string& path, const std::string& sourcePath,
                           std::string& folder, std::string& error) {
    // Also empties `error` when nothing is refused. On failure `folder` keeps its old value.
    error = DestinationRefusal(path, sourcePath);
    if (!error.empty()) return false;
    std::error_code failure;
    std::filesystem::create_directories(path, failure);
    struct stat info {};
    // Confirms that a folder really stands at the path after creation; stat follows a symbolic
    // link, so a link to a folder passes.
    if (!failure && (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
        failure = std::make_error_code(std::errc::not_a_directory);
    char resolved[PATH_MAX];
    if (!failure && !realpath(path.c_str(), resolved)) failure = {errno, std::generic_category()};
    if (failure) {
        error = path + ": " + failure.message();
        return false;
    }
    folder = resolved;
    return true;
}

// With keepTicks the ticks and totals stay untouched and the result is always true. Otherwise a
// selection that matches nothing returns before exclusions and compression are set.
bool ChooseSaveItems(RecoveryContext& ctx, const SaveOptions& options) {
    if (!options.keepTicks) {
        if (options.deletedView) MarkDeletedItems(ctx.rootItem);
        if (SelectItems(ctx, options.select, options.deletedView) == 0) return false;
        // An empty "Lost" holds nothing to save; no folder is made for it.
        if (ItemNode* lost = LostFolder(ctx); lost && !lost->firstChild) lost->ticked = 0;
        if (options.skipOverwritten) UntickOverwritten(ctx);
        // Counted last, because the two steps above may still clear ticks.
        CountTicked(ctx, options.deletedView);
    }
    AddExclusions(ctx, options.excludedTypes);
    ctx.compressOutput = options.compress;
    return true;
}

SaveRequestResult SaveWithOptions(RecoveryContext& ctx, const SaveOptions& options) {
    // The Failed here only fills the field; nothingSelected tells the caller why no job ran.
    if (!ChooseSaveItems(ctx, options)) return {true, SaveResult::Failed};
    SetDestination(ctx, options.destination);
    return {false, RunSaveJob(ctx)};
}

}  // namespace rekovo
