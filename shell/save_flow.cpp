#include "shell/save_flow.h"

#include "engine/context/recovery_context.h"
#include "shell/processing_dialog.h"

namespace rekovo {

std::optional<SaveOptions> ConfirmSaveOptions(RecoveryContext& ctx, QtFrontend& frontend, QWidget* owner,
                                              FolderChooser chooseFolder) {
    SavingSheet sheet(ctx, frontend.messageBoxRunner(), std::move(chooseFolder), owner);
    if (sheet.exec() != QDialog::Accepted) return std::nullopt;
    SaveOptions options = sheet.options();
    // The burn page cannot be confirmed until burning is built.
    if (options.mode != SAVE_TO_FOLDER) return std::nullopt;
    return options;
}

void RunSave(RecoveryContext& ctx, QtFrontend& frontend, const SaveOptions& options) {
    ProcessingDialog processing(ctx, frontend, options);
    processing.exec();
}

}  // namespace rekovo
