#pragma once
// A burn as the burn worker runs it, without any window: the ticked items
// saved into a new cache folder (loose or as ZIP archives), the cache burned
// as one session through the kit, every medium check with its message, and
// the cache folder removed on every way out.

#include <chrono>
#include <cstdint>
#include <string>

#include "output/save_engine.h"
#include "output/save_request.h"

namespace rekovo {

struct RecoveryContext;
class BurnKit;

extern const char* const kDiscLabel;           // "Vantrel"
extern const char* const kInsertMediaText;     // "Please insert media and try again"
extern const char* const kInsertWritableText;  // "Please insert writable media"
extern const char* const kHigherCapacityText;  // "Please insert higher capacity CD/DVD"
extern const char* const kDriveNotReadyText;
extern const char* const kDriveCannotWriteText;
extern const char* const kBurnFailedText;  // followed by the reason
extern const char* const
    kBurnFinalizingText;  // "Burning operation completed. Finalizing optical media"
extern const char* const kBurnCompletedText;  // "Burning operation completed successfully"
extern const char* const kBurnIncompleteText;
extern const char* const kBurnStoppedText;

// What became of the disc.
enum class BurnOutcome {
    NotStarted,  // the save into the cache did not end, or was refused
    Written,     // one whole session was written
    Stopped,     // the user stopped the write: no session was added
    Failed,      // a medium check or the write failed; the user was told why
};

struct BurnRequest {
    // The items and how to save them; `destination` is the cache location,
    // a folder in which the job makes its own cache folder; `burnDevice`
    // the drive.
    SaveOptions save;
    std::string label = kDiscLabel;
    // How often the write's progress is read.
    std::chrono::milliseconds pollInterval{200};
};

struct BurnJobResult {
    bool nothingSelected = false;
    SaveResult save = SaveResult::Failed;
    BurnOutcome burn = BurnOutcome::NotStarted;
    uint64_t imageBlocks = 0;  // the session's size, when it was written
};

// Burns the cache folder's content (a compressed cache: its files only) as
// one session of the selected drive's medium, after the medium checks;
// `imageBlocks` gets the session's size. Does not remove the cache: it
// returns only once the drive no longer reads from it.
BurnOutcome BurnCache(RecoveryContext& ctx, BurnKit& kit, const std::string& cacheFolder,
                      bool compressed, const BurnRequest& request, uint64_t& imageBlocks);

// The whole burn as one operation, reporting through the context's front end.
BurnJobResult BurnWithOptions(RecoveryContext& ctx, BurnKit& kit, const BurnRequest& request);

}  // namespace rekovo
