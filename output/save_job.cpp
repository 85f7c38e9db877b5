/*
 * Runs a save as one operation and tells the user how it ended. RunSaveJob applies the exclusions
 * to the tree first, then calls SaveTickedItems, and picks the closing box from the SaveResult
 * once RunOperation has returned.
 */
#include "output/save_job.h"

#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "frontend/frontend.h"
#include "output/exclusions.h"
#include "output/save_engine.h"

namespace rekovo {

const char* const kSaveCompletedText = "Saving operation completed successfully";
const char* const kSaveCompletedZipText =
    "Saving operation completed successfully.\nYou need unzip tool to decompress\nrecovered "
    "archive(s).";
const char* const kSaveEndedEarlyText =
    "Saving operation ended early because of an error; not every item was saved.";
const char* const kSaveIncompleteText =
    "Saving operation ended, but not every item was saved in full; see the list of what is "
    "missing.";

SaveResult RunSaveJob(RecoveryContext& ctx) {
    // Failed stands until SaveTickedItems returns, so an operation that ends before then is not
    // announced as a success.
    SaveResult result = SaveResult::Failed;
    RunOperation(ctx, [&] {
        if (ctx.exclusionsOn && ctx.rootItem) {
            ApplyExclusions(ctx, ctx.rootItem->firstChild);
            ClearExcludedTypes(ctx);
        }
        result = SaveTickedItems(ctx, SAVE_TO_FOLDER);
        if (result == SaveResult::Failed) MarkOperationFailed(ctx);
    });
    // Stopped has no branch here, so a save the user ended closes without a box.
    if (result == SaveResult::Completed) {
        ctx.frontend->status("Saving operation completed");
        ctx.frontend->progress(1, 1);
        ctx.frontend->message(ctx.compressOutput ? kSaveCompletedZipText : kSaveCompletedText,
                              "Information", Icon::Information, Buttons::Ok);
    } else if (result == SaveResult::Failed) {
        ctx.frontend->message(kSaveEndedEarlyText, "Error", Icon::Error, Buttons::Ok);
    } else if (result == SaveResult::Incomplete) {
        ctx.frontend->message(kSaveIncompleteText, "Error", Icon::Warning, Buttons::Ok);
    }
    // Reset after the box above, whose text depends on it. The next save is loose unless the flag
    // is set again.
    ctx.compressOutput = false;
    return result;
}

}  // namespace rekovo
