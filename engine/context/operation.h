#pragma once
// Every long operation (scan, search, save, extraction, burn) is started and
// ended here, so each front end arms, pauses and stops them the same way and
// learns how they ended.

#include <functional>

#include "frontend/frontend.h"

namespace rekovo {

struct RecoveryContext;

// Runs `work` as one operation on the calling (worker) thread: arms
// keepRunning and opens the pause gate, runs `work` (an AbortException ends
// it), settles the outcome and tells the front end through operationEnding,
// before the caller shows any final box. The outcome is "ended by an error"
// when an error the user was shown ended it, "stopped" when keepRunning was
// cleared, else "completed". keepRunning is left as the operation left it.
OperationOutcome RunOperation(RecoveryContext& ctx, const std::function<void()>& work);

// The running operation was ended by an error the user has been shown.
void MarkOperationFailed(RecoveryContext& ctx);

// Called by the front end's thread while an operation runs.
void PauseOperation(RecoveryContext& ctx);
void ResumeOperation(RecoveryContext& ctx);
// Ends the operation, also while it is paused: the worker winds down at its
// next poll.
void StopOperation(RecoveryContext& ctx);

// Once the worker of an operation has ended: nothing is left running while
// the user browses, so a later poll without a new RunOperation stops at once.
void EndOperation(RecoveryContext& ctx);

}  // namespace rekovo
