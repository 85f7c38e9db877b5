/*
 * Turns the ticked items into a burned disc in two phases: a save into a private cache folder,
 * then a write of that folder as one session through the kit. BurnWithOptions picks the items,
 * refuses an unusable cache location, and runs both phases inside one RunOperation; BurnCache
 * checks the medium and lays the image out, and WriteImage polls the write to its end. The image
 * reads the cached files while it is written, so the cache folder has to outlive the write. The
 * save destination and the compression flag live in the shared context and are reset once the burn
 * is over.
 */
#include "output/burn/burn_job.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "frontend/frontend.h"
#include "output/burn/burn_kit.h"
#include "output/cache_locations.h"
#include "output/delete_folder_tree.h"
#include "output/exclusions.h"
#include "output/save_job.h"

namespace rekovo {

const char* const kDiscLabel = "Vantrel";
const char* const kInsertMediaText = "Please insert media and try again";
const char* const kInsertWritableText = "Please insert writable media";
const char* const kHigherCapacityText = "Please insert higher capacity CD/DVD";
const char* const kDriveNotReadyText =
    "The CD/DVD drive is not ready. Please wait a moment and try again";
const char* const kDriveCannotWriteText = "The selected drive cannot write CD/DVD media";
// The reason is appended directly, so the trailing space has to stay.
const char* const kBurnFailedText = "Burning operation failed: ";
const char* const kBurnFinalizingText = "Burning operation completed. Finalizing optical media";
const char* const kBurnCompletedText = "Burning operation completed successfully";
const char* const kBurnIncompleteText =
    "Burning operation completed, but not every item was saved in full; see the list of what is "
    "missing.";
const char* const kBurnStoppedText = "Burning was stopped; nothing was written to the disc";

namespace {

// The job's own cache folder, made new and empty under the cache location
// and removed with everything in it however the job ends.
class CacheFolder {
public:
    CacheFolder() = default;
    // Two owners of one path would both delete the same tree.
    CacheFolder(const CacheFolder&) = delete;
    CacheFolder& operator=(const CacheFolder&) = delete;
    // path_ is set only after the folder was made, so a refused job deletes nothing.
    ~CacheFolder() {
        if (!path_.empty()) DeleteFolderTree(path_);
    }
    bool make(const std::string& location, std::string& error) {
        // Trailing slashes go first: "/tmp//" gives "/tmp/rekovo-burn-cache-XXXXXX". A lone "/" is
        // kept.
        std::string pattern = location;
        while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
        pattern += "/rekovo-burn-cache-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated buffer rather
        // than the string itself.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) {
            error = location + ": " + std::strerror(errno);
            return false;
        }
        path_ = name.data();
        return true;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void ShowError(RecoveryContext& ctx, const std::string& text) {
    ctx.frontend->message(text, "Error", Icon::Error, Buttons::Ok);
}

// The message of a medium that cannot take the burn, or nullptr.
const char* MediumRefusal(MediumState state) {
    // There is no default case, so a compiler can warn when a state is added to the enum; until it
    // gets a case, the final return lets it pass as no refusal.
    switch (state) {
        case MediumState::NoMedium:
            return kInsertMediaText;
        case MediumState::Closed:
        case MediumState::NotWritable:
            return kInsertWritableText;
        case MediumState::NotReady:
            return kDriveNotReadyText;
        case MediumState::Blank:
        case MediumState::Appendable:
            return nullptr;
    }
    return nullptr;
}

// The files a compressed save left in the cache: the archives and the files
// kept uncompressed; folders are not part of it.
std::vector<std::string> CacheFiles(const std::string& folder) {
    std::vector<std::string> files;
    DIR* listing = opendir(folder.c_str());
    if (!listing) return files;
    while (const dirent* entry = readdir(listing)) {
        const std::string path = folder + "/" + entry->d_name;
        struct stat info {};
        // lstat does not follow links, so symbolic links are left out along with folders, "." and
        // "..".
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) files.push_back(path);
    }
    closedir(listing);
    return files;
}

bool AddCache(BurnKit& kit, const std::string& cacheFolder, bool compressed, std::string& error) {
    // A loose save keeps its folder tree; archives go one by one into the image root, ending at
    // the first file the kit refuses, with its reason in `error`.
    if (!compressed) return kit.imageAddFolder(cacheFolder, error);
    for (const std::string& file : CacheFiles(cacheFolder))
        if (!kit.imageAddFile(file, error)) return false;
    return true;
}

// Writes the laid-out image; a stop cancels the write and waits until the
// drive has let go of the cache.
BurnOutcome WriteImage(RecoveryContext& ctx, BurnKit& kit, uint64_t blocks,
                       const BurnRequest& request) {
    std::string error;
    if (!kit.imageStartWrite(error)) {
        ShowError(ctx, kBurnFailedText + error);
        return BurnOutcome::Failed;
    }
    // The front end takes a 32-bit total. The clamp keeps a huge image from wrapping: 4294967296
    // blocks would otherwise become 0.
    const uint32_t total = static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
    for (;;) {
        std::this_thread::sleep_for(request.pollInterval);
        const WriteProgress progress = kit.imageProgress();
        // Checked before the stop request, so a write that has already ended is reported by its
        // real result and not as cancelled.
        if (progress.state != WriteState::Writing) break;
        if (!ctx.running()) {
            // Returns only once the drive is idle; after that the caller may delete the cache.
            kit.imageCancelWrite();
            break;
        }
        ctx.frontend->progress(progress.writtenBlocks, total);
    }
    // Read afresh, because after a cancel the loop's last value still says Writing.
    switch (kit.imageProgress().state) {
        case WriteState::Written:
            ctx.frontend->status(kBurnFinalizingText);
            return BurnOutcome::Written;
        case WriteState::Cancelled:
            return BurnOutcome::Stopped;
        default:
            ShowError(ctx, kBurnFailedText + kit.imageWriteError());
            return BurnOutcome::Failed;
    }
}

}  // namespace

BurnOutcome BurnCache(RecoveryContext& ctx, BurnKit& kit, const std::string& cacheFolder,
                      bool compressed, const BurnRequest& request, uint64_t& imageBlocks) {
    if (!ctx.running()) return BurnOutcome::Stopped;
    // Comes first, since the medium, capability and space calls all act on the selected drive.
    if (!kit.burnerSelectDevice(request.save.burnDevice)) {
        ShowError(ctx, kDriveNotReadyText);
        return BurnOutcome::Failed;
    }
    if (const char* refusal = MediumRefusal(kit.burnerMediumState())) {
        ShowError(ctx, refusal);
        return BurnOutcome::Failed;
    }
    if (!kit.burnerCanWrite()) {
        ShowError(ctx, kDriveCannotWriteText);
        return BurnOutcome::Failed;
    }
    std::string error;
    // The order matters: an empty image, then the last session, then the cache, so that new files
    // can replace those of the same name from the earlier session. The size is known only after
    // the build. The chain ends at the first step that fails, which leaves its reason in `error`.
    kit.imageReset();
    kit.imageSetVolumeLabel(request.label);
    uint64_t blocks = 0;
    if (!kit.imageImportLastSession(error) || !AddCache(kit, cacheFolder, compressed, error) ||
        !kit.imageBuild(blocks, error)) {
        ShowError(ctx, kBurnFailedText + error);
        return BurnOutcome::Failed;
    }
    // An image that exactly fills the free blocks is still accepted.
    if (kit.burnerFreeBlocks() < blocks) {
        ShowError(ctx, kHigherCapacityText);
        return BurnOutcome::Failed;
    }
    const BurnOutcome outcome = WriteImage(ctx, kit, blocks, request);
    // On every other outcome the caller's value stays untouched.
    if (outcome == BurnOutcome::Written) imageBlocks = blocks;
    return outcome;
}

BurnJobResult BurnWithOptions(RecoveryContext& ctx, BurnKit& kit, const BurnRequest& request) {
    BurnJobResult result;
    if (!ChooseSaveItems(ctx, request.save)) {
        result.nothingSelected = true;
        return result;
    }
    // Copied because the context's flag is reset at the end, while this value also decides how the
    // cache is put into the image.
    const bool compressed = ctx.compressOutput;
    const std::string& location = request.save.destination;
    // Refused before anything is written: a cache on the source, or one
    // that cannot hold the ticked data.
    std::string refusal = DestinationRefusal(location, ctx.guardedSource());
    if (refusal.empty() && CheckCacheSpace(location, ctx.tickedBytes) == CacheSpace::Insufficient)
        refusal = kInsufficientCacheText;
    // Declared outside the operation, so the folder is removed only when this function returns,
    // after the write has ended.
    CacheFolder cache;
    // With a refusal already set, make() is not called and no folder appears; otherwise its own
    // failure reason lands in the same string.
    if (!refusal.empty() || !cache.make(location, refusal)) {
        ShowError(ctx, refusal);
        ctx.compressOutput = false;
        return result;
    }
    RunOperation(ctx, [&] {
        if (ctx.exclusionsOn && ctx.rootItem) {
            ApplyExclusions(ctx, ctx.rootItem->firstChild);
            ClearExcludedTypes(ctx);
        }
        SetDestination(ctx, cache.path());
        result.save = SaveTickedItems(ctx, SAVE_TO_BURN_CACHE);
        if (result.save == SaveResult::Failed) MarkOperationFailed(ctx);
        // An incomplete save is still burned and the closing message says so; any other result
        // leaves the burn at NotStarted.
        if (result.save != SaveResult::Completed && result.save != SaveResult::Incomplete) return;
        ctx.frontend->status(compressed ? "Burning compressed data" : "Burning data");
        ctx.frontend->progress(0, 1);
        result.burn = BurnCache(ctx, kit, cache.path(), compressed, request, result.imageBlocks);
        if (result.burn == BurnOutcome::Failed) MarkOperationFailed(ctx);
    });
    // The cache folder is about to vanish, so the context must not keep pointing at it.
    SetDestination(ctx, "");
    ctx.compressOutput = false;
    // A failed burn gets no message here because BurnCache has already shown one; only the
    // progress is put back. A save that neither failed nor reached the burn ends silently.
    if (result.burn == BurnOutcome::Written) {
        ctx.frontend->progress(1, 1);
        kit.burnerEject();
        if (result.save == SaveResult::Completed)
            ctx.frontend->message(kBurnCompletedText, "Information", Icon::Information,
                                  Buttons::Ok);
        else
            ctx.frontend->message(kBurnIncompleteText, "Error", Icon::Warning, Buttons::Ok);
    } else if (result.burn == BurnOutcome::Stopped) {
        ctx.frontend->status(kBurnStoppedText);
    } else if (result.save == SaveResult::Failed) {
        ShowError(ctx, kSaveEndedEarlyText);
    } else if (result.burn == BurnOutcome::Failed) {
        ctx.frontend->progress(0, 1);
    }
    return result;
}

}  // namespace rekovo
