#pragma once
// From the results window's Save to the saved files: the saving sheet over
// the results window, then, once that window has ended, the save in the
// operation window, which shows the report when anything was not saved and
// opens the destination folder. The caller then opens a fresh results window.

#include <optional>

#include "output/save_request.h"
#include "shell/operation_window.h"
#include "shell/saving_sheet.h"

namespace rekovo {

struct RecoveryContext;
class QtFrontend;

extern const char* const kSaveExplanation;

// The saving sheet; the save confirmed into a folder, or none.
std::optional<SaveOptions> ConfirmSaveOptions(RecoveryContext& ctx, QtFrontend& frontend,
                                              QWidget* owner = nullptr,
                                              FolderChooser chooseFolder = AskSaveFolder);

// The save of the ticked items as `options` say; whatever its outcome, the
// user is then shown where it went.
OperationDescription SaveOperation(RecoveryContext& ctx, const SaveOptions& options);

// The confirmed save, in the operation window.
void RunSave(RecoveryContext& ctx, QtFrontend& frontend, const SaveOptions& options);

}  // namespace rekovo
