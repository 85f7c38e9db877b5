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
class BurnKit;
class QtFrontend;

extern const char* const kSaveExplanation;
extern const char* const kBurnExplanation;

// The saving sheet, its burn page listing the devices of `kit`; the save
// confirmed, into a folder or to a disc, or none.
std::optional<SaveOptions> ConfirmSaveOptions(RecoveryContext& ctx, QtFrontend& frontend,
                                              QWidget* owner = nullptr,
                                              FolderChooser chooseFolder = AskSaveFolder,
                                              BurnKit* kit = nullptr);

// The save of the ticked items as `options` say; whatever its outcome, the
// user is then shown where it went.
OperationDescription SaveOperation(RecoveryContext& ctx, const SaveOptions& options);

// The burn of the ticked items as `options` say, through `kit`: saved into
// a cache folder on the cache drive, burned, the cache removed.
OperationDescription BurnOperation(RecoveryContext& ctx, BurnKit& kit, const SaveOptions& options);

// The confirmed save, or burn through `kit`, in the operation window.
void RunSave(RecoveryContext& ctx, QtFrontend& frontend, const SaveOptions& options,
             BurnKit* kit = nullptr);

}  // namespace rekovo
