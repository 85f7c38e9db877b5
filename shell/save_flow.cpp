#include "shell/save_flow.h"

#include <QDesktopServices>
#include <QUrl>

#include "engine/context/recovery_context.h"
#include "search/size_text.h"

namespace rekovo {

const char* const kSaveExplanation =
    "Please wait, this process may take several seconds to few hours. Estimated time to save data "
    "depends upon data selected, speed and physical condition of destination disk drive.\n\nYou "
    "can press [Stop] button at any instance to stop this operation.";

namespace {

OperationOutcome OutcomeOfSave(SaveResult result) {
    switch (result) {
        case SaveResult::Stopped: return OperationOutcome::Stopped;
        case SaveResult::Failed: return OperationOutcome::EndedByError;
        case SaveResult::Completed:
        case SaveResult::Incomplete: break;
    }
    return OperationOutcome::Completed;
}

}  // namespace

std::optional<SaveOptions> ConfirmSaveOptions(RecoveryContext& ctx, QtFrontend& frontend, QWidget* owner,
                                              FolderChooser chooseFolder) {
    SavingSheet sheet(ctx, frontend.messageBoxRunner(), std::move(chooseFolder), owner);
    if (sheet.exec() != QDialog::Accepted) return std::nullopt;
    SaveOptions options = sheet.options();
    // The burn page cannot be confirmed until burning is built.
    if (options.mode != SAVE_TO_FOLDER) return std::nullopt;
    return options;
}

OperationDescription SaveOperation(RecoveryContext& ctx, const SaveOptions& options) {
    const QString destination = QString::fromStdString(options.destination);
    OperationDescription save;
    save.stopWord = QStringLiteral("saving");
    save.status = options.compress ? QStringLiteral("Compressing and saving data")
                                   : QStringLiteral("Saving is in progress");
    save.firstDetail = QStringLiteral("Saving recovered data to %1").arg(destination);
    save.folderTargetDetail = save.firstDetail;
    save.secondDetail = QStringLiteral("Total %1 of data in %2 file(s) and %3 folder(s)")
                            .arg(QString::fromStdString(FoundDriveSizeText(ctx.tickedBytes)))
                            .arg(ctx.tickedFileCount)
                            .arg(ctx.tickedFolderCount);
    save.explanation = QString::fromUtf8(kSaveExplanation);
    // On the worker: the save reports and asks through the Frontend.
    save.work = [&ctx, options] { return OutcomeOfSave(SaveWithOptions(ctx, options).result); };
    save.finished = [&ctx, destination](OperationOutcome) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(destination));
        ctx.destinationFolder.clear();
    };
    return save;
}

void RunSave(RecoveryContext& ctx, QtFrontend& frontend, const SaveOptions& options) {
    OperationWindow window(ctx, frontend, SaveOperation(ctx, options));
    window.run();
}

}  // namespace rekovo
