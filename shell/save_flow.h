#pragma once
// From the results window's Save to the saved files: the saving sheet, then
// the save in the processing window, which shows the report when anything
// was not saved and opens the destination folder. The caller then opens a
// fresh results window.

#include "shell/saving_sheet.h"

namespace rekovo {

struct RecoveryContext;
class QtFrontend;

// False when the sheet was cancelled, so nothing was saved.
bool RunSaveFlow(RecoveryContext& ctx, QtFrontend& frontend, QWidget* owner = nullptr,
                 FolderChooser chooseFolder = AskSaveFolder);

}  // namespace rekovo
