#pragma once
// The walk over the ticked items below one folder, shared by the plain and
// the compressed save; what differs is behind SaveSteps.

#include <cstdint>
#include <memory>

#include "output/output_item.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;
struct SaveReport;
class OutputSink;

// How the writing of one file ended.
struct FileResult {
    bool extracted = false;  // the extraction ran to its end (not stopped, record usable)
    bool aborted = false;    // an AbortException ended the save while it was written
    bool stopped = false;    // a stop was asked for while it was written
    uint64_t writtenBytes = 0;
    uint64_t unreadableBytes = 0;

    // All of the found size is in the file (some of it may be zeros).
    bool whole(const ItemNode& item) const;
};

class SaveSteps {
public:
    virtual ~SaveSteps() = default;
    // Creates the output folder or file of one item.
    virtual CreateResult create(RecoveryContext& ctx, const ItemNode& item) = 0;
    // Where the extracted bytes of the file just created go; here into
    // ctx.currentOutputFile, holes left.
    virtual std::unique_ptr<OutputSink> openSink(RecoveryContext& ctx, const ItemNode& item);
    // A file was written and closed (stamped only when whole); its name is
    // still in ctx.currentOutputName. Records the file in the report.
    virtual void fileDone(RecoveryContext& ctx, const ItemNode& item, const FileResult& result) = 0;
};

// Writes the ticked children of `folder`, and below them, in sibling order:
// every ticked item counts for progress, a folder with children becomes the
// cursor while its children are written, a file is filled by extraction and
// stamped. An extraction failure ends the walk of its folder level (the
// parent level goes on). A file larger than the destination's file system
// is not made. Items left out or not saved go into `report`.
// Iterative, so any depth is safe. Returns keepRunning.
uint32_t WalkTickedItems(RecoveryContext& ctx, ItemNode* folder, SaveSteps& steps,
                         SaveReport& report);

// The plain walk: loose folders and files.
uint32_t SaveFolderPlain(RecoveryContext& ctx, ItemNode* folder, SaveReport& report);

// Records a file that stays in the destination as written, and whether
// its clusters now belong to other files.
void RecordSavedFile(const RecoveryContext& ctx, SaveReport& report, const ItemNode& item,
                     const FileResult& result);

// Closes the output file if one is open and empties the per-item state.
void CloseCurrentOutput(RecoveryContext& ctx);

}  // namespace rekovo
