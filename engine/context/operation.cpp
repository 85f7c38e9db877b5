/*
 * Wraps a worker's task with the flags that start, pause and stop it, and turns the way it ended
 * into one outcome for the front end.
 */
#include "engine/context/operation.h"

#include "engine/context/abort.h"
#include "engine/context/recovery_context.h"

namespace rekovo {

OperationOutcome RunOperation(RecoveryContext& ctx, const std::function<void()>& work) {
    ctx.operationFailed = false;
    ctx.pauseGate.resume();
    ctx.keepRunning = 1;
    try {
        work();
    } catch (const AbortException&) {
        // The box was shown where the failure happened.
        ctx.operationFailed = true;
    }
    // Failure is tested first, so an operation both stopped and failed reports the error; the flag
    // may also be set without a throw, through MarkOperationFailed.
    OperationOutcome outcome = ctx.operationFailed ? OperationOutcome::EndedByError
                               : ctx.keepRunning   ? OperationOutcome::Completed
                                                   : OperationOutcome::Stopped;
    ctx.frontend->operationEnding(outcome);
    return outcome;
}

void MarkOperationFailed(RecoveryContext& ctx) {
    ctx.operationFailed = true;
}

void PauseOperation(RecoveryContext& ctx) {
    ctx.pauseGate.pause();
}

void ResumeOperation(RecoveryContext& ctx) {
    ctx.pauseGate.resume();
}

void StopOperation(RecoveryContext& ctx) {
    // Clearing keepRunning alone would not wake a worker waiting at the gate.
    ctx.pauseGate.stop(ctx.keepRunning);
}

void EndOperation(RecoveryContext& ctx) {
    ctx.keepRunning = 0;
}

}  // namespace rekovo
