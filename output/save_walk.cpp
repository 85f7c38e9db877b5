#include "output/save_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/extract/extract_file.h"
#include "engine/extract/output_sink.h"
#include "engine/item_node.h"
#include "frontend/frontend.h"
#include "output/file_times.h"
#include "output/output_item.h"

namespace rekovo {
namespace {

class PlainSteps : public SaveSteps {
public:
    int create(RecoveryContext& ctx, const ItemNode& item) override {
        return CreateOutputItem(ctx, item);
    }
    void fileDone(RecoveryContext&, const ItemNode&, bool) override {}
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

// Fills, stamps and closes the file just created; false when extraction
// failed.
bool WriteFile(RecoveryContext& ctx, const ItemNode& item, SaveSteps& steps) {
    FdOutputSink sink(ctx.currentOutputFile);
    bool extracted = ExtractFile(ctx, item, sink) != 0;
    SetOutputFileTimes(ctx.currentOutputFile, item);
    close(ctx.currentOutputFile);
    ctx.currentOutputFile = -1;
    steps.fileDone(ctx, item, extracted);
    ctx.currentFileBytes = 0;
    ctx.currentOutputName.clear();
    return extracted;
}

}  // namespace

void CloseCurrentOutput(RecoveryContext& ctx) {
    if (ctx.currentOutputFile >= 0) close(ctx.currentOutputFile);
    ctx.currentOutputFile = -1;
    ctx.currentFileBytes = 0;
    ctx.currentOutputName.clear();
}

uint32_t WalkTickedItems(RecoveryContext& ctx, ItemNode* folder, SaveSteps& steps) {
    std::vector<Level> levels{{folder->firstChild, false, ctx.currentFolderPath.size()}};
    while (!levels.empty()) {
        Level& level = levels.back();
        ItemNode* child = level.next;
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
        if (!steps.create(ctx, *child)) continue;
        if (!child->isFolder()) {
            if (!WriteFile(ctx, *child, steps)) level.failed = true;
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

uint32_t SaveFolderPlain(RecoveryContext& ctx, ItemNode* folder) {
    PlainSteps steps;
    return WalkTickedItems(ctx, folder, steps);
}

}  // namespace rekovo
