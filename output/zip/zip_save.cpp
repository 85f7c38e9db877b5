#include "output/zip/zip_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "frontend/frontend.h"
#include "output/dos_time.h"
#include "output/output_item.h"
#include "output/save_report.h"
#include "output/save_walk.h"
#include "output/zip/archive_writer.h"

namespace rekovo {
namespace {

const char* const kTooLargeText =
    " file cannot be saved in Compressed form.\nDo you want to save this in uncompressed form?";

// The path of `name` in the cursor's folder, relative to the staging folder.
std::string EntryName(const RecoveryContext& ctx, const std::string& name, size_t stagingLength) {
    std::string full = ctx.currentFolderPath + "/" + name;
    return full.substr(stagingLength + 1);
}

// Creation time for the archive: the item's own date, else the staged file's.
std::time_t CreationTime(const RecoveryContext& ctx, const ItemNode& item) {
    int64_t seconds = 0;
    if (DosDateToUnixTime(item.creationDate, seconds)) return static_cast<std::time_t>(seconds);
    struct stat info {};
    fstatat(ctx.workingFolder, ctx.currentOutputName.c_str(), &info, AT_SYMLINK_NOFOLLOW);
    return info.st_ctim.tv_sec;
}

// Why a staged file did not go into the archive.
std::string NotArchivedReason(const ItemNode& item, const FileResult& result) {
    if (result.aborted) return "the save ended while it was being written";
    if (result.stopped) return "the save was stopped while it was being written";
    if (!result.extracted) return "its content could not be read to the end";
    return "cut short at " + std::to_string(result.writtenBytes) + " of " +
           std::to_string(item.size) + " bytes";
}

class ZipSteps : public SaveSteps {
public:
    ZipSteps(const std::string& baseName, size_t stagingLength, int destinationFd,
             SaveReport& report)
        : baseName_(baseName),
          stagingLength_(stagingLength),
          destinationFd_(destinationFd),
          report_(report) {}

    CreateResult create(RecoveryContext& ctx, const ItemNode& item) override {
        return CreateOutputItemZip(ctx, item, stagingLength_);
    }

    // Only a whole file is archived; a partial one stays for the clean-up of
    // the staging folder.
    void fileDone(RecoveryContext& ctx, const ItemNode& item, const FileResult& result) override {
        if (!result.whole(item)) {
            report_.notSaved.push_back({FoundPath(item), NotArchivedReason(item, result)});
            return;
        }
        const std::string& name = ctx.currentOutputName;
        if (ctx.currentFileBytes >= ctx.archiveLimit) {
            keepUncompressed(ctx, item, result, name);
            return;
        }
        ctx.archiveBytes += ctx.currentFileBytes;
        if (ctx.archiveBytes > ctx.archiveLimit) {
            OpenNextArchive(ctx, baseName_);
            ctx.archiveBytes = ctx.currentFileBytes;
        }
        if (ArchiveAddFile(ctx.currentArchive, EntryName(ctx, name, stagingLength_),
                           ctx.workingFolder, name, CreationTime(ctx, item)) == 0) {
            RecordSavedFile(ctx, report_, item, result);
        } else {
            ctx.frontend->message(ctx.currentFolderPath + "/" + name, "Error!", Icon::Error,
                                  Buttons::Ok);
            report_.notSaved.push_back({FoundPath(item), "it could not be added to the archive"});
        }
        unlinkat(ctx.workingFolder, name.c_str(), 0);
    }

private:
    // Yes: the staged file moves loose into the destination folder; No: it
    // stays for the clean-up of the staging folder.
    void keepUncompressed(RecoveryContext& ctx, const ItemNode& item, const FileResult& result,
                          const std::string& name) {
        Answer answer =
            ctx.frontend->message(name + kTooLargeText, "Information", Icon::Question, Buttons::YesNo);
        if (answer == Answer::Yes &&
            renameat(ctx.workingFolder, name.c_str(), destinationFd_, name.c_str()) == 0) {
            fsync(destinationFd_);
            RecordSavedFile(ctx, report_, item, result);
            return;
        }
        report_.notSaved.push_back({FoundPath(item), "too large for the archive"});
    }

    std::string baseName_;
    size_t stagingLength_;
    int destinationFd_;
    SaveReport& report_;
};

}  // namespace

int OpenNextArchive(RecoveryContext& ctx, const std::string& baseName) {
    if (ctx.currentArchive) ArchiveClose(ctx.currentArchive);
    ctx.archiveBytes = 0;
    ctx.currentArchive = nullptr;
    uint32_t n = ctx.archiveNumber++;
    std::string name = baseName;
    if (ctx.tickedBytes >= ctx.archiveLimit) name += ".part" + std::to_string(n);
    ctx.currentArchive = ArchiveCreate(name + ".zip");
    return ctx.currentArchive ? 1 : 0;
}

CreateResult CreateOutputItemZip(RecoveryContext& ctx, const ItemNode& item, size_t stagingLength) {
    return CreateOutputItem(ctx, item, [stagingLength](RecoveryContext& c) {
        ArchiveAddFolder(c.currentArchive, EntryName(c, c.currentOutputName, stagingLength));
    });
}

uint32_t SaveFolderZip(RecoveryContext& ctx, ItemNode* folder, const std::string& baseName,
                       int destinationFd, SaveReport& report) {
    ZipSteps steps(baseName, ctx.currentFolderPath.size(), destinationFd, report);
    return WalkTickedItems(ctx, folder, steps, report);
}

}  // namespace rekovo
