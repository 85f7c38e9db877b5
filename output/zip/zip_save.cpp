#include "output/zip/zip_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>

#include "engine/context/recovery_context.h"
#include "engine/extract/output_sink.h"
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
const char* const kNotAddedReason = "it could not be added to the archive";
const char* const kNameTooLongReason =
    "its path is too long for a ZIP archive (more than 65,535 bytes)";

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

// Last-write and last-access time for the archive: the item's last date
// at 00:00:00 UTC, as a saved file gets it, else now.
std::time_t LastTime(const ItemNode& item) {
    int64_t seconds = 0;
    return DosDateToUnixTime(item.lastDate, seconds) ? static_cast<std::time_t>(seconds)
                                                     : std::time(nullptr);
}

// Extracted bytes straight into the archive entry. A failing entry (a full
// disk) takes the rest without complaint: it is left out and listed when the
// file is done, and the save goes on with the next file.
class EntrySink : public OutputSink {
public:
    EntrySink(ArchiveEntry& entry, std::string path) : entry_(entry), path_(std::move(path)) {}
    int write(const void* data, size_t count) override {
        entry_.write(static_cast<const uint8_t*>(data), count);
        return 0;
    }
    std::string where() const override { return path_; }

private:
    ArchiveEntry& entry_;
    std::string path_;
};

// Why a file did not go into the archive.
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
        return CreateOutputItemZip(ctx, item, stagingLength_, [this](const RecoveryContext& c) {
            auto found = archivedSizes_.find(OutputPath(c));
            return found == archivedSizes_.end() ? std::nullopt : std::optional(found->second);
        });
    }

    // A file too large for any archive is written into its staged file, to
    // be kept loose; any other goes straight into an entry of the archive it
    // fits in, its staged file staying empty.
    std::unique_ptr<OutputSink> openSink(RecoveryContext& ctx, const ItemNode& item) override {
        if (item.size >= ctx.archiveLimit) return SaveSteps::openSink(ctx, item);
        bytesBefore_ = ctx.archiveBytes;
        ctx.archiveBytes += item.size;
        if (ctx.archiveBytes > ctx.archiveLimit) {
            OpenNextArchive(ctx, baseName_, report_);
            bytesBefore_ = 0;
            ctx.archiveBytes = item.size;
        }
        const std::string entryName = EntryName(ctx, ctx.currentOutputName, stagingLength_);
        entry_ = std::make_unique<ArchiveEntry>(
            ctx.currentArchive, entryName,
            EntryInfo{LastTime(item), LastTime(item), CreationTime(ctx, item), false, item.size});
        return std::make_unique<EntrySink>(*entry_, OutputPath(ctx));
    }

    // Only a whole file is archived; a partial one is cut off again.
    void fileDone(RecoveryContext& ctx, const ItemNode& item, const FileResult& result) override {
        std::unique_ptr<ArchiveEntry> entry = std::move(entry_);
        const std::string& name = ctx.currentOutputName;
        if (!result.whole(item)) {
            if (entry) {
                entry->finish(false);
                ctx.archiveBytes = bytesBefore_;
                noteSize(ctx, result.writtenBytes);
            }
            report_.notSaved.push_back({FoundPath(item), NotArchivedReason(item, result)});
            return;
        }
        if (!entry) {
            keepUncompressed(ctx, item, result, name);
            return;
        }
        if (entry->finish(true)) {
            RecordSavedFile(ctx, report_, item, result);
        } else {
            const std::string entryName = EntryName(ctx, name, stagingLength_);
            const std::string notAdded =
                "it could not be added to the archive " + CurrentArchiveName(ctx, baseName_);
            std::string text = OutputPath(ctx) + ": " + notAdded;
            if (entry->error() != 0) text += std::string(": ") + std::strerror(entry->error());
            ctx.frontend->message(text, "Error!", Icon::Error, Buttons::Ok);
            report_.notSaved.push_back(
                {FoundPath(item), EntryNameFits(entryName, false) ? notAdded : kNameTooLongReason});
        }
        noteSize(ctx, item.size);
    }

private:
    // The staged file of a file that went (or failed to go) into the archive
    // stays, empty, so a later item of the same name in that folder collides
    // with it as in a plain save instead of adding a second entry of that
    // name; the collision rules are told the size it stands for.
    void noteSize(const RecoveryContext& ctx, uint64_t size) {
        archivedSizes_[OutputPath(ctx)] = size;
    }

    // Yes: the staged file moves loose into the destination folder; No: it
    // stays for the clean-up of the staging folder.
    void keepUncompressed(RecoveryContext& ctx, const ItemNode& item, const FileResult& result,
                          const std::string& name) {
        Answer answer = ctx.frontend->message(name + kTooLargeText, "Information", Icon::Question,
                                              Buttons::YesNo);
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
    std::map<std::string, uint64_t> archivedSizes_;  // by staged path
    std::unique_ptr<ArchiveEntry> entry_;            // the file being written, unless kept loose
    uint64_t bytesBefore_ = 0;                       // ctx.archiveBytes before the entry
};

}  // namespace

void CloseArchive(RecoveryContext& ctx, const std::string& baseName, SaveReport& report) {
    if (ctx.currentArchive && !ArchiveClose(ctx.currentArchive))
        report.notSaved.push_back(
            {CurrentArchiveName(ctx, baseName), "the archive could not be completed"});
    ctx.currentArchive = nullptr;
}

int OpenNextArchive(RecoveryContext& ctx, const std::string& baseName, SaveReport& report) {
    CloseArchive(ctx, baseName, report);
    ctx.archiveBytes = 0;
    ++ctx.archiveNumber;
    ctx.currentArchive = ArchiveCreate(CurrentArchiveName(ctx, baseName));
    return ctx.currentArchive ? 1 : 0;
}

std::string CurrentArchiveName(const RecoveryContext& ctx, const std::string& baseName) {
    std::string name = baseName;
    if (ctx.tickedBytes >= ctx.archiveLimit)
        name += ".part" + std::to_string(ctx.archiveNumber - 1);
    return name + ".zip";
}

CreateResult CreateOutputItemZip(RecoveryContext& ctx, const ItemNode& item, size_t stagingLength,
                                 const SavedSizeLookup& savedSize) {
    std::string entryName;
    bool added = false;
    CreateResult result = CreateOutputItem(
        ctx, item,
        [&](RecoveryContext& c) {
            entryName = EntryName(c, c.currentOutputName, stagingLength);
            added = ArchiveAddFolder(c.currentArchive, entryName);
        },
        savedSize);
    // A folder is saved when its entry is in the archive, not when it is in
    // the staging folder. What lies below it would have longer names still,
    // or go into the same failing archive, so it is not walked.
    if (item.isFolder() && result.kind == CreateResult::Kind::Created && !added) {
        CreateResult refused;
        refused.kind = CreateResult::Kind::NotSaved;
        refused.reason = EntryNameFits(entryName, true) ? kNotAddedReason : kNameTooLongReason;
        refused.shortened = result.shortened;
        return refused;
    }
    return result;
}

uint32_t SaveFolderZip(RecoveryContext& ctx, ItemNode* folder, const std::string& baseName,
                       int destinationFd, SaveReport& report) {
    ZipSteps steps(baseName, ctx.currentFolderPath.size(), destinationFd, report);
    return WalkTickedItems(ctx, folder, steps, report);
}

}  // namespace rekovo
