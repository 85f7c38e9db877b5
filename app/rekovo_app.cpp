#include "app/rekovo_app.h"

#include "output/burn/libburn_kit.h"

#include "app/single_instance.h"
#include "controls/outside_window.h"
#include "engine/item_tree.h"
#include "engine/scan_driver.h"
#include "engine/sector_reader.h"
#include "results/preview_dialog.h"
#include "results/results_dialog.h"
#include "shell/save_flow.h"
#include "shell/scan_operation.h"

namespace rekovo {

RekovoApp::RekovoApp(DeviceFolders folders, std::unique_ptr<BurnKit> burnKit)
    : folders_(std::move(folders)), burnKit_(std::move(burnKit)) {
    ctx_.frontend = &frontend_;
    // One kit for the program's life: it finds the drives now.
    if (!burnKit_) burnKit_ = std::make_unique<LibburnKit>();
}

RekovoApp::~RekovoApp() {
    ctx_.partitionName.clear();
    FreeItemTree(ctx_);
    CommandWindowsTitled(QLatin1String(kOutsideWindowTitle), WindowCommand::Restore);
}

bool RekovoApp::startUp() {
    // Block devices are read directly: the driver query always answers yes,
    // and there is no installer to start.
    (void)IsDriverInstalled();
    switch (AcquireInstanceLock(InstanceLockPath())) {
        case InstanceLock::Acquired:
            return true;
        case InstanceLock::AlreadyRunning:
            frontend_.message(kAlreadyRunningText, "Error", Icon::Error, Buttons::Ok);
            return false;
        case InstanceLock::Failed:
            break;
    }
    frontend_.message(kFailedToLoadText, "Error", Icon::Error, Buttons::Ok);
    return false;
}

bool RekovoApp::showResults() {
    // The hint to tick and save greets the results of a scan, not those after a save.
    ResultsDialog::TickHint tickHint = ResultsDialog::TickHint::Show;
    for (;;) {
        ResultsDialog::Outcome outcome;
        SaveOptions save;
        {
            ResultsDialog results(ctx_, frontend_.messageBoxRunner(), tickHint);
            QObject::connect(
                &results, &ResultsDialog::saveRequested, &results, [this, &results, &save] {
                    if (std::optional<SaveOptions> confirmed = ConfirmSaveOptions(
                            ctx_, frontend_, &results, AskSaveFolder, burnKit_.get())) {
                        save = *confirmed;
                        results.acceptSave();
                    }
                });
            // One preview at a time: the window refuses more while this one lives.
            QObject::connect(
                &results, &ResultsDialog::previewRequested, &results,
                [this, &results](ItemNode* file) {
                    results.setPreviewWindow(ShowPreview(ctx_, frontend_, *file, &results));
                });
            outcome = results.run();
        }
        if (outcome != ResultsDialog::Outcome::Save) return outcome == ResultsDialog::Outcome::Back;
        // After the save, a fresh results window.
        RunSave(ctx_, frontend_, save, burnKit_.get());
        tickHint = ResultsDialog::TickHint::Hide;
    }
}

int RekovoApp::run(const QStringList& images) {
    if (!startUp()) return 1;
    CommandWindowsTitled(QLatin1String(kOutsideWindowTitle), WindowCommand::Minimise);
    QStringList listed = images;
    for (;;) {
        DriveSource driveSource = DriveSource::Mounted;
        ScanDepth depth = ScanDepth::Normal;
        {
            DrivePage page(ctx_, frontend_, listed, folders_);
            if (page.exec() != QDialog::Accepted) return 0;
            listed = page.images();
            driveSource = page.driveSource();
            depth = page.scanDepth();
        }
        {
            OperationWindow scan(ctx_, frontend_, ScanOperation(ctx_, driveSource, depth));
            scan.run();
        }
        if (!showResults()) return 0;
    }
}

}  // namespace rekovo
