/*
 * Runs a save from the destination check to the final report, either straight into the destination
 * or through a staging folder into zip archives. RunSave refuses a bad destination before anything
 * is created and turns an AbortException into Failed. Both routes point the save cursor,
 * ctx.workingFolder and ctx.currentFolderPath, at a folder and release it at the end, also after
 * an abort. The compressed route changes ctx.destinationFolder while it runs and then points it
 * back.
 */
#include "output/save_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/context/abort.h"
#include "engine/context/recovery_context.h"
#include "frontend/frontend.h"
#include "output/delete_folder_tree.h"
#include "output/save_report.h"
#include "output/save_request.h"
#include "output/save_walk.h"
#include "output/zip/zip_save.h"

namespace rekovo {
namespace {

// Owns one descriptor of a folder.
class FolderFd {
public:
    explicit FolderFd(int fd) : fd_(fd) {}
    // Not copyable, since two owners would close one descriptor twice, and its number may belong
    // to another file by then.
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;
    ~FolderFd() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Makes `path` the save cursor.
void StartCursor(RecoveryContext& ctx, const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) ShowErrorAndAbort(ctx, path + ": " + std::strerror(errno));
    ctx.workingFolder = fd;
    ctx.currentFolderPath = path;
    // OutputPath adds its own "/", so "/mnt/out//" is kept as "/mnt/out"; the size test leaves "/"
    // whole.
    while (ctx.currentFolderPath.size() > 1 && ctx.currentFolderPath.back() == '/')
        ctx.currentFolderPath.pop_back();
}

void EndCursor(RecoveryContext& ctx) {
    // The test and the reset to -1 let this be called twice, as happens when a compressed save
    // aborts.
    if (ctx.workingFolder >= 0) close(ctx.workingFolder);
    ctx.workingFolder = -1;
    ctx.currentFolderPath.clear();
}

bool Exists(const std::string& path) {
    struct stat info {};
    // lstat also finds a dangling symbolic link, whose name mkdir could not use either.
    return lstat(path.c_str(), &info) == 0;
}

void SavePlain(RecoveryContext& ctx, uint32_t mode, SaveReport& report) {
    StartCursor(ctx, ctx.destinationFolder);
    ctx.frontend->saveTarget(mode);
    SaveFolderPlain(ctx, ctx.rootItem, report);
    EndCursor(ctx);
}

// The end of a compressed save, also one ended by an error: the staging
// folder goes first (on a full disk that gives back the space the central
// directory needs), then the archive is closed with the entries completed.
void FinishCompressed(RecoveryContext& ctx, const std::string& staging, const std::string& baseName,
                      SaveReport& report) {
    // The output is closed before the tree is deleted, because a deleted file that is still open
    // keeps its disk space.
    CloseCurrentOutput(ctx);
    EndCursor(ctx);
    DeleteFolderTree(staging);
    CloseArchive(ctx, baseName, report);
}

// Stages every file in "$VTR" (one more "0" while the name is taken) in
// the destination and packs it into VTR.zip or VTR.partN.zip there.
void SaveCompressed(RecoveryContext& ctx, SaveReport& report) {
    std::string folder = ctx.destinationFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    const std::string baseName = folder + "VTR";
    // For "/mnt/out" this tries "/mnt/out/$VTR", then "/mnt/out/$VTR0", then "/mnt/out/$VTR00".
    std::string staging = folder + "$VTR";
    while (Exists(staging)) staging += '0';
    FolderFd destination(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (destination.get() < 0) ShowErrorAndAbort(ctx, folder + ": " + std::strerror(errno));
    // Done before the try block: if something took the name since the check, the abort skips
    // FinishCompressed, which would delete that folder.
    if (mkdir(staging.c_str(), 0777) != 0)
        ShowErrorAndAbort(ctx, staging + ": " + std::strerror(errno));
    SetDestination(ctx, staging);
    try {
        StartCursor(ctx, staging);
        OpenNextArchive(ctx, baseName, report);
        SaveFolderZip(ctx, ctx.rootItem, baseName, destination.get(), report);
    } catch (const AbortException&) {
        // The same ending as after a normal run, then the exception goes on to RunSave, which
        // returns Failed.
        FinishCompressed(ctx, staging, baseName, report);
        SetDestination(ctx, folder);
        throw;
    }
    FinishCompressed(ctx, staging, baseName, report);
    SetDestination(ctx, folder);
}

SaveResult RunSave(RecoveryContext& ctx, uint32_t mode, SaveReport& report) {
    std::string refusal = DestinationRefusal(ctx.destinationFolder, ctx.guardedSource());
    if (!refusal.empty()) {
        ctx.frontend->message(refusal, "Error", Icon::Error, Buttons::Ok);
        return SaveResult::Failed;
    }
    if (!ctx.rootItem)
        return ctx.keepRunning.load() != 0 ? SaveResult::Completed : SaveResult::Stopped;
    try {
        if (ctx.compressOutput)
            SaveCompressed(ctx, report);
        else
            SavePlain(ctx, mode, report);
    } catch (const AbortException&) {
        // For a plain save this is the cleanup after an abort, as SavePlain does not reach its own
        // EndCursor then.
        CloseCurrentOutput(ctx);
        EndCursor(ctx);
        return SaveResult::Failed;
    }
    // Tested before the report, so a stopped save gives Stopped even when items are missing.
    if (!ctx.running()) return SaveResult::Stopped;
    return report.complete() ? SaveResult::Completed : SaveResult::Incomplete;
}

}  // namespace

void SetDestination(RecoveryContext& ctx, const std::string& path) {
    ctx.destinationFolder = path;
}

SaveResult SaveTickedItems(RecoveryContext& ctx, uint32_t mode) {
    ctx.savedItemCount = 0;
    SaveReport report;
    // Copied before the save, while ctx.destinationFolder still holds the folder the save was
    // started with.
    report.destination = ctx.destinationFolder;
    const SaveResult result = RunSave(ctx, mode, report);
    // Reached after a refusal or an abort too, since RunSave turns both into a result.
    ctx.frontend->saveReport(report);
    return result;
}

}  // namespace rekovo
