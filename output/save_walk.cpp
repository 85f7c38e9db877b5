/*
 * Walks the ticked part of the item tree and writes it out, using an explicit stack of folder
 * levels in place of recursion. The context holds the cursor: an open folder descriptor, its path,
 * and the name and descriptor of the current output. For each item the steps object creates the
 * output, then a file is filled through a sink, closed and reported, while a folder moves the
 * cursor down until its children are done. Whatever is refused, left out or not reached is entered
 * in the report, so the report accounts for items the walk did not save.
 */
#include "output/save_walk.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/extract/extract_file.h"
#include "engine/extract/output_sink.h"
#include "engine/item_node.h"
#include "engine/sector_reader.h"
#include "frontend/frontend.h"
#include "output/file_times.h"
#include "output/output_item.h"
#include "output/save_report.h"
#include "output/save_report_condition.h"

namespace rekovo {
namespace {

// Creates outputs directly and records each file as soon as it is closed. Holds the report by
// reference, so the report must outlive it.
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
    // The next sibling to handle, already past the current one; on an early end the unreached
    // items start here.
    ItemNode* next;
    bool entered;       // the cursor moved into this level's folder
    size_t pathLength;  // of currentFolderPath before entering
    // Set when a file's extraction failed; the remaining siblings are then recorded and not tried.
    bool failed = false;
};

// Moves the cursor to `name` in it; false (cursor unchanged) on failure.
bool Enter(RecoveryContext& ctx, const std::string& name) {
    int fd =
        openat(ctx.workingFolder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    close(ctx.workingFolder);
    ctx.workingFolder = fd;
    ctx.currentFolderPath += "/" + name;
    return true;
}

void Leave(RecoveryContext& ctx, const Level& level) {
    // The walk's first level was never entered, so the cursor stays where the caller put it.
    if (!level.entered) return;
    int fd = openat(ctx.workingFolder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        close(ctx.workingFolder);
        ctx.workingFolder = fd;
    }
    // Cuts off what Enter appended: "/out" has length 4, entering "a" gives "/out/a", and resizing
    // to 4 restores "/out".
    ctx.currentFolderPath.resize(level.pathLength);
}

// Fills and closes the file just created; only a file that holds its whole
// size gets the item's dates, so a partial one never looks complete. An
// AbortException on the way is recorded and passed on. False when
// extraction failed.
bool WriteFile(RecoveryContext& ctx, const ItemNode& item, SaveSteps& steps) {
    ctx.currentFileBytes = 0;
    ctx.currentFileUnreadableBytes = 0;
    FileResult result;
    std::unique_ptr<OutputSink> opened = steps.openSink(ctx, item);
    OutputSink& sink = *opened;
    try {
        result.extracted = ExtractFile(ctx, item, sink) == ExtractResult::Written;
        // finish() may report an error that only shows at the end of writing, so it is checked
        // before the file can count as whole.
        if (int error = sink.finish(); error != 0)
            ShowErrorAndAbort(ctx, sink.where() + ": " + std::strerror(error));
    } catch (const AbortException&) {
        result.aborted = true;
        sink.finish();  // a hole at the end still counts in the file's size
    }
    // The counters are copied into the result before the context is reset, since fileDone works
    // from the result.
    result.stopped = !ExtractionMayContinue(ctx);
    result.writtenBytes = ctx.currentFileBytes;
    result.unreadableBytes = ctx.currentFileUnreadableBytes;
    // Needs the descriptor still open. Unreadable bytes do not matter to whole(), so a full-size
    // file with zeros in it is dated too.
    if (result.whole(item)) SetOutputFileTimes(ctx.currentOutputFile, item);
    close(ctx.currentOutputFile);
    ctx.currentOutputFile = -1;
    steps.fileDone(ctx, item, result);
    ctx.currentFileBytes = 0;
    ctx.currentFileUnreadableBytes = 0;
    ctx.currentOutputName.clear();
    // Passed on only now, so the file is already closed and recorded when the walk unwinds.
    if (result.aborted) throw AbortException();
    return result.extracted;
}

void RecordCreateResult(SaveReport& report, const ItemNode& item, const CreateResult& result,
                        const std::string& savedName) {
    // Paths are made only for what is listed: a deep tree has long ones.
    switch (result.kind) {
        case CreateResult::Kind::Created:
            // A name both shortened and changed for a collision is listed once, under renamed.
            if (result.shortened && !result.renamed)
                report.shortened.push_back({FoundPath(item), savedName});
            if (result.renamed)
                report.renamed.push_back({FoundPath(item), result.firstName, savedName,
                                          result.differingFile, result.existingBytes, item.size});
            // A folder that was already there is reused and not counted as saved.
            if (item.isFolder() && !result.existingFolder) ++report.foldersSaved;
            break;
        case CreateResult::Kind::LeftOut:
            // Without a reason the item was skipped by policy and the report can still be
            // complete; with one it counts as missing.
            if (result.reason.empty())
                report.leftOut.push_back(FoundPath(item));
            else
                report.notSaved.push_back({FoundPath(item), result.reason});
            break;
        case CreateResult::Kind::NotSaved:
            report.notSaved.push_back({FoundPath(item), result.reason});
            break;
    }
}

// Bytes the destination's file system could hold at most, 0 when it does
// not say.
uint64_t DestinationCapacity(const RecoveryContext& ctx) {
    struct statvfs volume {};
    if (fstatvfs(ctx.workingFolder, &volume) != 0) return 0;
    const uint64_t blocks = volume.f_blocks;
    const uint64_t blockBytes = volume.f_frsize;
    // Tests by division, as the product itself would wrap. With 4096-byte blocks, 2^52 blocks
    // would make 2^64 bytes, so the result is 0 and the size check is off.
    if (blockBytes != 0 && blocks > UINT64_MAX / blockBytes) return 0;
    return blocks * blockBytes;
}

// A found size no file on the destination could have (a damaged or forged
// record may claim exabytes): refused before anything is written.
std::string TooLargeReason(const ItemNode& item, uint64_t capacity) {
    return "its size of " + std::to_string(item.size) +
           " bytes is more than the destination drive can hold (" + std::to_string(capacity) +
           " bytes)";
}

const char* const kStoppedReason = "not reached: the save was stopped";
const char* const kEndedReason = "not reached: the save ended early because of an error";
const char* const kAfterFailureReason = "skipped after a file in the same folder could not be read";
const char* const kRecordReusedReason = "its record now belongs to another file";

// The ticked items from `first` on that a level leaves unsaved.
void RecordUnreached(SaveReport& report, const ItemNode* first, const char* reason) {
    for (const ItemNode* item = first; item; item = item->nextSibling)
        if (item->ticked) report.notSaved.push_back({FoundPath(*item), reason});
}

}  // namespace

std::unique_ptr<OutputSink> SaveSteps::openSink(RecoveryContext& ctx, const ItemNode&) {
    return std::make_unique<FdOutputSink>(ctx.currentOutputFile, OutputPath(ctx), Holes::Left);
}

// A found size of 0 is whole with nothing written, provided the extraction succeeded.
bool FileResult::whole(const ItemNode& item) const {
    return extracted && !aborted && writtenBytes >= item.size;
}

void RecordSavedFile(const RecoveryContext& ctx, SaveReport& report, const ItemNode& item,
                     const FileResult& result) {
    // Done for whole and partial files alike, as either may hold another file's clusters.
    NoteCondition(ctx, report, item);
    // A file of full size with unreadable parts goes to the incomplete list, and its bytes are not
    // added to bytesSaved.
    if (result.whole(item) && result.unreadableBytes == 0) {
        ++report.filesSaved;
        report.bytesSaved += result.writtenBytes;
        return;
    }
    report.incomplete.push_back(
        {FoundPath(item), item.size, result.writtenBytes, result.unreadableBytes});
}

void CloseCurrentOutput(RecoveryContext& ctx) {
    // -1 means no file is open, so repeated calls do no harm.
    if (ctx.currentOutputFile >= 0) close(ctx.currentOutputFile);
    ctx.currentOutputFile = -1;
    ctx.currentFileBytes = 0;
    ctx.currentOutputName.clear();
}

// Expects ctx.workingFolder and ctx.currentFolderPath to stand at the output folder for `folder`.
// Each round either handles one child of the deepest level or closes that level.
uint32_t WalkTickedItems(RecoveryContext& ctx, ItemNode* folder, SaveSteps& steps,
                         SaveReport& report) {
    const uint64_t capacity = DestinationCapacity(ctx);
    std::vector<Level> levels{{folder->firstChild, false, ctx.currentFolderPath.size()}};
    while (!levels.empty()) {
        // A reference into the vector: it must not be used after the push_back below, which may
        // move the levels.
        Level& level = levels.back();
        ItemNode* child = level.next;
        // The stop is tested before the failure, because a stop can also cut an extraction short
        // and should be given as the reason.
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
        // Advanced before any work, so if the save aborts in this file it is not listed again as
        // unreached.
        level.next = child->nextSibling;
        // An unticked folder is passed over with everything below it.
        if (!child->ticked) continue;
        // Counted before the refusals below, so refused items also move the progress on.
        ++ctx.savedItemCount;
        ctx.frontend->progress(static_cast<uint32_t>(ctx.savedItemCount), ctx.tickedFileCount);
        // Known from a folder index only: nothing of it is left to read.
        if (child->isOverwritten()) {
            report.notSaved.push_back({FoundPath(*child), kRecordReusedReason});
            continue;
        }
        // Compared with the total capacity, not the free space; a size equal to the capacity
        // passes, and a capacity of 0 skips the test.
        if (!child->isFolder() && capacity > 0 && child->size > capacity) {
            report.notSaved.push_back({FoundPath(*child), TooLargeReason(*child, capacity)});
            continue;
        }
        CreateResult created = steps.create(ctx, *child);
        RecordCreateResult(report, *child, created, ctx.currentOutputName);
        // A folder that was not created is never entered, so its single report entry covers its
        // contents.
        if (created.kind != CreateResult::Kind::Created) continue;
        if (!child->isFolder()) {
            bool written = false;
            try {
                written = WriteFile(ctx, *child, steps);
            } catch (const AbortException&) {
                // The levels are all still on the stack, so the siblings waiting at each depth are
                // recorded, outermost first.
                for (const Level& open : levels) RecordUnreached(report, open.next, kEndedReason);
                throw;
            }
            if (!written) level.failed = true;
            continue;
        }
        if (child->firstChild) {
            // Taken before Enter extends the path, as Leave cuts back to this length.
            size_t pathLength = ctx.currentFolderPath.size();
            // Uses the name given in the destination, which may differ from the item's own; it is
            // cleared only afterwards.
            bool entered = Enter(ctx, ctx.currentOutputName);
            levels.push_back({child->firstChild, entered, pathLength});
        }
        ctx.currentOutputName.clear();
    }
    // Tells only whether a stop was asked for; failed or refused items show in the report alone.
    return ctx.keepRunning.load();
}

uint32_t SaveFolderPlain(RecoveryContext& ctx, ItemNode* folder, SaveReport& report) {
    PlainSteps steps(report);
    return WalkTickedItems(ctx, folder, steps, report);
}

}  // namespace rekovo
