/*
 * Reports a fatal failure and unwinds to RunOperation with an exception. The failed flag is set
 * before the throw, so it holds even if something in between catches the exception.
 */
#include "engine/context/abort.h"

#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "frontend/frontend.h"

namespace rekovo {

void ShowErrorAndAbort(RecoveryContext& ctx, const std::string& text) {
    ctx.frontend->message(text, "Error", Icon::Error, Buttons::Ok);
    MarkOperationFailed(ctx);
    throw AbortException();
}

}  // namespace rekovo
