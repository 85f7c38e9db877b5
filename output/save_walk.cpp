#include "output/save_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "disk/sector_reader.h"
#include "engine/context/recovery_context.h"
#include "engine/extract/extract_file.h"
#include "engine/extract/output_sink.h"
#include "engine/item_node.h"
#include "frontend/frontend.h"
#include "output/file_times.h"
#include "output/output_item.h"
#include "output/save_report.h"
#include "output/save_report_condition.h"

namespace rekovo {
namespace {

class PlainSteps : public SaveSteps {
public:
    explicit PlainSteps(SaveReport& report) : report_(report) {}
    CreateResult create(RecoveryContext& ctx, const ItemNode& item) override {
        return CreateOutputItem(ctx, item);
    }
    void fileDone(RecoveryContext& ctx, const ItemNode& item, const FileResult& result) override {
        RecordSavedFile(ctx, report_, item, result);
    }

private:
    SaveReport& report_;
};

// One folder level of the walk.
struct Level {
    ItemNode* next;
    bool entered;       // the cursor moved into this level's folder
    size_t pathLength;  // of currentFolderPath before entering
    bool failed = false;
};

// Moves the cursor to `name` in it; false (cursor unchanged) on failure.
bool Enter(RecoveryContext& ctx, const std::string& name) {
    int fd = openat(ctx.workingFolder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    close(ctx.workingFolder);
    ctx.workingFolder = fd;
    ctx.currentFolderPath += "/" + name;
    return true;
}

void Leave(RecoveryContext& ctx, const Level& level) {
    if (!level.entered) return;
    int fd = openat(ctx.workingFolder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        close(ctx.workingFolder);
        ctx.workingFolder = fd;
    }
    ctx.currentFolderPath.resize(level.pathLength);
}

// Fills and closes the file just created; only a file that holds its whole
// size gets the item's dates, so a partial one never looks complete. An
// AbortException on the way is recorded and passed on. False when
// extraction failed.
bool WriteFile(RecoveryContext& ctx, const ItemNode& item, SaveSteps& steps) {
    FdOutputSink sink(ctx.currentOutputFile);
    ctx.currentFileBytes = 0;
    ctx.currentFileUnreadableBytes = 0;
    FileResult result;
    try {
        result.extracted = ExtractFile(ctx, item, sink) == ExtractResult::Written;
    } catch (const AbortException&) {
        result.aborted = true;
    }
    result.stopped = !ExtractionMayContinue(ctx);
    result.writtenBytes = ctx.currentFileBytes;
    result.unreadableBytes = ctx.currentFileUnreadableBytes;
    if (result.whole(item)) SetOutputFileTimes(ctx.currentOutputFile, item);
    close(ctx.currentOutputFile);
    ctx.currentOutputFile = -1;
    steps.fileDone(ctx, item, result);
    ctx.currentFileBytes = 0;
    ctx.currentFileUnreadableBytes = 0;
    ctx.currentOutputName.clear();
    if (result.aborted) throw AbortException();
    return result.extracted;
}

void RecordCreateResult(SaveReport& report, const ItemNode& item, const CreateResult& result,
                        const std::string& savedName) {
    // Paths are made only for what is listed: a deep tree has long ones.
    switch (result.kind) {
        case CreateResult::Kind::Created:
            if (result.shortened) report.shortened.push_back({FoundPath(item), savedName});
            if (item.isFolder()) ++report.foldersSaved;
            break;
        case CreateResult::Kind::LeftOut:
            report.leftOut.push_back(FoundPath(item));
            break;
        case CreateResult::Kind::NotSaved:
            report.notSaved.push_back({FoundPath(item), result.reason});
            break;
    }
}


const char* const kStoppedReason = "not reached: the save was stopped";
const char* const kEndedReason = "not reached: the save ended early because of an error";
const char* const kAfterFailureReason = "skipped after a file in the same folder could not be read";

// The ticked items from `first` on that a level leaves unsaved.
void RecordUnreached(SaveReport& report, const ItemNode* first, const char* reason) {
    for (const ItemNode* item = first; item; item = item->nextSibling)
        if (item->ticked) report.notSaved.push_back({FoundPath(*item), reason});
}

}  // namespace

bool FileResult::whole(const ItemNode& item) const {
    return extracted && !aborted && writtenBytes >= item.size;
}

void RecordSavedFile(const RecoveryContext& ctx, SaveReport& report, const ItemNode& item,
                     const FileResult& result) {
    NoteCondition(ctx, report, item);
    if (result.whole(item) && result.unreadableBytes == 0) {
        ++report.filesSaved;
        report.bytesSaved += result.writtenBytes;
        return;
    }
    report.incomplete.push_back(
        {FoundPath(item), item.size, result.writtenBytes, result.unreadableBytes});
}

void CloseCurrentOutput(RecoveryContext& ctx) {
    if (ctx.currentOutputFile >= 0) close(ctx.currentOutputFile);
    ctx.currentOutputFile = -1;
    ctx.currentFileBytes = 0;
    ctx.currentOutputName.clear();
}

uint32_t WalkTickedItems(RecoveryContext& ctx, ItemNode* folder, SaveSteps& steps,
                         SaveReport& report) {
    std::vector<Level> levels{{folder->firstChild, false, ctx.currentFolderPath.size()}};
    while (!levels.empty()) {
        Level& level = levels.back();
        ItemNode* child = level.next;
        if (child && !ctx.running())
            RecordUnreached(report, child, kStoppedReason);
        else if (child && level.failed)
            RecordUnreached(report, child, kAfterFailureReason);
        if (!child || level.failed || !ctx.running()) {
            CloseCurrentOutput(ctx);
            Leave(ctx, level);
            levels.pop_back();
            continue;
        }
        level.next = child->nextSibling;
        if (!child->ticked) continue;
        ++ctx.savedItemCount;
        ctx.frontend->progress(static_cast<uint32_t>(ctx.savedItemCount), ctx.tickedFileCount);
        CreateResult created = steps.create(ctx, *child);
        RecordCreateResult(report, *child, created, ctx.currentOutputName);
        if (created.kind != CreateResult::Kind::Created) continue;
        if (!child->isFolder()) {
            bool written = false;
            try {
                written = WriteFile(ctx, *child, steps);
            } catch (const AbortException&) {
                for (const Level& open : levels) RecordUnreached(report, open.next, kEndedReason);
                throw;
            }
            if (!written) level.failed = true;
            continue;
        }
        if (child->firstChild) {
            size_t pathLength = ctx.currentFolderPath.size();
            bool entered = Enter(ctx, ctx.currentOutputName);
            levels.push_back({child->firstChild, entered, pathLength});
        }
        ctx.currentOutputName.clear();
    }
    return ctx.keepRunning.load();
}

uint32_t SaveFolderPlain(RecoveryContext& ctx, ItemNode* folder, SaveReport& report) {
    PlainSteps steps(report);
    return WalkTickedItems(ctx, folder, steps, report);
}

}  // namespace rekovo
