/*
 * Takes a save or burn from the saving sheet to the operation window. ConfirmSaveOptions returns
 * the user's choices, and RunSave turns them into an OperationDescription, a set of texts and
 * callbacks that the window is given to run. The work callback does the job and reduces its
 * detailed result to one OperationOutcome. The callbacks hold ctx, and for a burn also kit, by
 * reference, so both must outlive the window.
 */
#include "shell/save_flow.h"

#include <QDesktopServices>
#include <QUrl>

#include "engine/context/recovery_context.h"
#include "output/burn/burn_job.h"
#include "output/burn/burn_kit.h"
#include "search/size_text.h"

namespace rekovo {

const char* const kSaveExplanation =
    "Please wait, this process may take several seconds to few hours. Estimated time to save data "
    "depends upon data selected, speed and physical condition of destination disk drive.\n\nYou "
    "can press [Stop] button at any instance to stop this operation.";

// The %1 is filled in by BurnOperation; the text is not ready to show as it stands.
const char* const kBurnExplanation =
    "Please wait, Vantrel Rekovo is burning data to %1. This process may take few minutes to "
    "complete.\n\nYou can "
    "press [Stop] button at any instance to stop this operation.";

namespace {

// The totals are read once, when the description is built; ticks changed later would not show.
QString TickedTotalsText(const RecoveryContext& ctx) {
    return QStringLiteral("Total %1 of data in %2 file(s) and %3 folder(s)")
        .arg(QString::fromStdString(FoundDriveSizeText(ctx.tickedBytes)))
        .arg(ctx.tickedFileCount)
        .arg(ctx.tickedFolderCount);
}

// The order of the tests matters. A written disc counts as completed whatever the save into the
// cache reported. Without one, a failure of either step is an error, and what remains is a stop,
// unless nothing was selected: then there was no work to do and the operation counts as completed.
OperationOutcome OutcomeOfBurn(const BurnJobResult& result) {
    if (result.burn == BurnOutcome::Written) return OperationOutcome::Completed;
    if (result.burn == BurnOutcome::Failed || result.save == SaveResult::Failed)
        return OperationOutcome::EndedByError;
    return result.nothingSelected ? OperationOutcome::Completed : OperationOutcome::Stopped;
}

OperationOutcome OutcomeOfSave(SaveResult result) {
    switch (result) {
        case SaveResult::Stopped:
            return OperationOutcome::Stopped;
        case SaveResult::Failed:
            return OperationOutcome::EndedByError;
        case SaveResult::Completed:
        // An incomplete save still ran to its end, so it is no error here.
        case SaveResult::Incomplete:
            break;
    }
    return OperationOutcome::Completed;
}

}  // namespace

std::optional<SaveOptions> ConfirmSaveOptions(RecoveryContext& ctx, QtFrontend& frontend,
                                              QWidget* owner, FolderChooser chooseFolder,
                                              BurnKit* kit) {
    SavingSheet sheet(ctx, frontend.messageBoxRunner(), std::move(chooseFolder), kit, owner);
    if (sheet.exec() != QDialog::Accepted) return std::nullopt;
    // Read while the sheet still exists, since the options come from its fields.
    return sheet.options();
}

OperationDescription SaveOperation(RecoveryContext& ctx, const SaveOptions& options) {
    const QString destination = QString::fromStdString(options.destination);
    OperationDescription save;
    save.stopWord = QStringLiteral("saving");
    save.status = options.compress ? QStringLiteral("Compressing and saving data")
                                   : QStringLiteral("Saving is in progress");
    save.firstDetail = QStringLiteral("Saving recovered data to %1").arg(destination);
    save.folderTargetDetail = save.firstDetail;
    save.secondDetail = TickedTotalsText(ctx);
    save.explanation = QString::fromUtf8(kSaveExplanation);
    // On the worker: the save reports and asks through the Frontend.
    save.work = [&ctx, options] { return OutcomeOfSave(SaveWithOptions(ctx, options).result); };
    save.finished = [&ctx, destination](OperationOutcome) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(destination));
        // Clears the destination for a stopped or failed save too, as the outcome is not looked
        // at, so the next operation starts without this folder.
        ctx.destinationFolder.clear();
    };
    return save;
}

OperationDescription BurnOperation(RecoveryContext& ctx, BurnKit& kit, const SaveOptions& options) {
    OperationDescription burn;
    burn.stopWord = QStringLiteral("burning");
    burn.status = QStringLiteral("Writing cache");
    // The disc the items go to, where a save names its folder.
    burn.firstDetail = QStringLiteral("Burning recovered data to %1")
                           .arg(QString::fromStdString(kit.burnerDeviceName(options.burnDevice)));
    burn.secondDetail = TickedTotalsText(ctx);
    burn.explanation = QString::fromUtf8(kBurnExplanation).arg(QStringLiteral("CD/DVD"));
    BurnRequest request;
    request.save = options;
    burn.work = [&ctx, &kit, request] { return OutcomeOfBurn(BurnWithOptions(ctx, kit, request)); };
    return burn;
}

void RunSave(RecoveryContext& ctx, QtFrontend& frontend, const SaveOptions& options, BurnKit* kit) {
    // The mode alone is not enough, because BurnOperation needs a real kit to refer to. The sheet
    // enables OK on its burn page only with a kit.
    const bool burn = options.mode == SAVE_TO_BURN_CACHE && kit;
    OperationWindow window(ctx, frontend,
                           burn ? BurnOperation(ctx, *kit, options) : SaveOperation(ctx, options));
    window.run();
}

}  // namespace rekovo
