#pragma once
// The save job as the save worker runs it, without any window: exclusions,
// the save, and the closing texts through the front end.

#include "output/save_engine.h"

namespace rekovo {

struct RecoveryContext;

extern const char* const kSaveCompletedText;
extern const char* const kSaveCompletedZipText;
extern const char* const kSaveEndedEarlyText;
extern const char* const kSaveIncompleteText;

// Runs the save as one operation and returns the SaveResult of
// SaveTickedItems. Only a completed save with nothing missing is announced as
// a success; one ended by an error, or with items missing or incomplete, says
// so. The front end hears the save has ended before its final box.
SaveResult RunSaveJob(RecoveryContext& ctx);

}  // namespace rekovo
