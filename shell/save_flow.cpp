#include "shell/save_flow.h"

#include "engine/context/recovery_context.h"
#include "shell/processing_dialog.h"

namespace rekovo {

bool ConfirmSaveOptions(RecoveryContext& ctx, QtFrontend& frontend, QWidget* owner,
                        FolderChooser chooseFolder) {
    SavingSheet sheet(ctx, frontend.messageBoxRunner(), std::move(chooseFolder), owner);
    // The burn page cannot be confirmed until burning is built.
    return sheet.exec() == QDialog::Accepted && !ctx.burnMode;
}

void RunSave(RecoveryContext& ctx, QtFrontend& frontend) {
    ProcessingDialog processing(ctx, frontend, SaveOperation{});
    processing.exec();
}

}  // namespace rekovo
