#pragma once
// The save job as the save worker runs it, without any window: exclusions,
// the save, and the closing texts through the front end.

#include <cstdint>

namespace rekovo {

struct RecoveryContext;

extern const char* const kSaveCompletedText;
extern const char* const kSaveCompletedZipText;
extern const char* const kSaveEndedEarlyText;

// Runs the save as one operation and returns the SaveResult of
// SaveTickedItems. Only a completed save is announced as a success; one ended
// by an error says so. The front end hears the save has ended before either box.
uint32_t RunSaveJob(RecoveryContext& ctx);

}  // namespace rekovo
