#include "shell/save_flow.h"

#include "engine/context/recovery_context.h"
#include "shell/processing_dialog.h"

namespace rekovo {

bool RunSaveFlow(RecoveryContext& ctx, QtFrontend& frontend, QWidget* owner, FolderChooser chooseFolder) {
    {
        SavingSheet sheet(ctx, frontend.messageBoxRunner(), std::move(chooseFolder), owner);
        if (sheet.exec() != QDialog::Accepted) return false;
    }
    // The burn page cannot be confirmed until burning is built.
    if (ctx.burnMode) return false;
    ProcessingDialog processing(ctx, frontend, SaveOperation{}, WallClockSeconds, owner);
    processing.exec();
    return true;
}

}  // namespace rekovo
