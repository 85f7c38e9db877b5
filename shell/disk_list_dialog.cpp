/*
 * Lists the physical disks when the dialog is built and opens the one the user marks. accept()
 * first closes a device still open in the context, then takes one of two ways: with the deep scan
 * box ticked it opens the disk whole and ends, leaving a flag and a size text for the caller;
 * otherwise it opens the disk for the search and runs that in its own window before ending. A disk
 * that does not open ends the dialog as rejected.
 */
#include "shell/disk_list_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "controls/drive_tree.h"
#include "engine/context/recovery_context.h"
#include "engine/deep/deep_scan.h"
#include "engine/sector_reader.h"
#include "help/help.h"
#include "res/artwork.h"
#include "search/logical_drives.h"
#include "search/size_text.h"
#include "shell/lost_drive_search.h"

namespace rekovo {

DiskListDialog::DiskListDialog(RecoveryContext& ctx, QtFrontend& frontend,
                               const std::string& classBlock, const std::string& devFolder,
                               const std::vector<std::string>& images, QWidget* parent)
    : QDialog(parent),
      ctx_(ctx),
      frontend_(frontend),
      attachment_(frontend, this, nullptr),
      disks_(ListPhysicalDisks(classBlock, devFolder, images)) {
    setWindowTitle(QStringLiteral("Physical Disk"));
    auto* label =
        new QLabel(QStringLiteral("Select physical disk to search lost partitions"), this);
    tree_ = new DriveTree(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setEnabled(false);
    // A disk whose partitions are gone past finding is read whole instead.
    deep_ = new QCheckBox(QStringLiteral("Dee&p scan the whole disk instead (no usable partition)"),
                          this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(tree_, 1);
    layout->addWidget(deep_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &DiskListDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { ShowHelpTopic(this, QLatin1String(kHelpDiskList)); });
    connect(tree_, &DriveTree::marked, ok_, [this] { ok_->setEnabled(true); });

    // One row for each disk, in the order of disks_, as accept() uses the marked row's index to
    // look up the disk.
    QStringList texts;
    for (const PhysicalDiskRecord& disk : disks_)
        texts << QString::fromStdString(DiskTreeText(disk));
    tree_->rebuild(texts, QStringLiteral("disk.svg"));
    resize(560, 340);
}

// With no disks the message takes the dialog's place, and the caller sees the same result as for
// Cancel.
int DiskListDialog::exec() {
    if (!listed()) {
        frontend_.message(kNoDrivesText, "Error", Icon::Error, Buttons::Ok);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void DiskListDialog::accept() {
    const int index = tree_->markedIndex();
    // With nothing marked the dialog stays open and the context is left as it was.
    if (index < 0) return;
    const PhysicalDiskRecord& disk = disks_[static_cast<size_t>(index)];
    ctx_.partitionName.clear();
    // The context has room for one open device, so an earlier one is closed before either way of
    // opening below.
    if (ctx_.deviceHandle) CloseDevice(ctx_);
    if (deep_->isChecked()) {
        std::string problem;
        if (!OpenWholeDevice(ctx_, disk.devicePath, problem)) {
            frontend_.message(problem, "Error", Icon::Error, Buttons::Ok);
            reject();
            return;
        }
        ctx_.partitionName = disk.displayName;
        // Kept here because the drive page reads it after exec() has returned, to fill the
        // context's size text.
        chosenSizeText_ = FoundDriveSizeText(disk.sizeBytes);
        wholeDiskOpened_ = true;
        QDialog::accept();
        return;
    }
    if (!OpenDiskForSearch(ctx_, disk)) {
        reject();
        return;
    }
    OperationWindow search(ctx_, frontend_, LostDriveSearch(ctx_, DiskMediaCode(disk)),
                           WallClockSeconds, this);
    search.run();
    QDialog::accept();
}

}  // namespace rekovo
