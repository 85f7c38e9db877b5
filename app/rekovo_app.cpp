#include "app/rekovo_app.h"

#include "engine/sector_reader.h"
#include "engine/item_tree.h"
#include "engine/scan_driver.h"
#include "results/preview_dialog.h"
#include "results/results_dialog.h"
#include "controls/outside_window.h"
#include "shell/processing_dialog.h"
#include "shell/save_flow.h"
#include "app/single_instance.h"

namespace rekovo {

RekovoApp::RekovoApp(DeviceFolders folders) : folders_(std::move(folders)) {
    ctx_.frontend = &frontend_;
    ctx_.keepRunning = 0;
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
        case InstanceLock::Acquired: return true;
        case InstanceLock::AlreadyRunning:
            frontend_.message(kAlreadyRunningText, "Error", Icon::Error, Buttons::Ok);
            return false;
        case InstanceLock::Failed: break;
    }
    frontend_.message(kFailedToLoadText, "Error", Icon::Error, Buttons::Ok);
    return false;
}

bool RekovoApp::showResults() {
    for (;;) {
        ResultsDialog::Outcome outcome;
        {
            ResultsDialog results(ctx_, frontend_.messageBoxRunner());
            QObject::connect(&results, &ResultsDialog::saveRequested, &results, [this, &results] {
                if (ConfirmSaveOptions(ctx_, frontend_, &results)) results.acceptSave();
            });
            // One preview at a time: the window refuses more while this one lives.
            QObject::connect(&results, &ResultsDialog::previewRequested, &results,
                             [this, &results](ItemNode* file) {
                                 results.setPreviewWindow(ShowPreview(ctx_, *file, &results));
                             });
            outcome = results.run();
        }
        if (outcome != ResultsDialog::Outcome::Save) return outcome == ResultsDialog::Outcome::Back;
        // After the save, a fresh results window.
        RunSave(ctx_, frontend_);
    }
}

int RekovoApp::run(const QStringList& images) {
    if (!startUp()) return 1;
    CommandWindowsTitled(QLatin1String(kOutsideWindowTitle), WindowCommand::Minimise);
    QStringList listed = images;
    for (;;) {
        DriveSource driveSource = DriveSource::Mounted;
        {
            DrivePage page(ctx_, frontend_, listed, folders_);
            if (page.exec() != QDialog::Accepted) return 0;
            listed = page.images();
            driveSource = page.driveSource();
        }
        {
            ProcessingDialog processing(ctx_, frontend_, driveSource);
            processing.exec();
        }
        if (!showResults()) return 0;
    }
}

}  // namespace rekovo
