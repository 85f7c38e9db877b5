#pragma once
// "Physical Disk": the disks (and disk images added by the user) to search
// for lost drives. OK opens the marked disk and runs the search.

#include <string>
#include <vector>

#include <QDialog>

#include "search/physical_disks.h"
#include "shell/qt_frontend.h"

class QCheckBox;
class QPushButton;

namespace rekovo {

struct RecoveryContext;
class DriveTree;

class DiskListDialog : public QDialog {
    Q_OBJECT
public:
    DiskListDialog(RecoveryContext& ctx, QtFrontend& frontend, const std::string& classBlock,
                   const std::string& devFolder, const std::vector<std::string>& images,
                   QWidget* parent = nullptr);

    // False when no disk could be listed; the dialog then ends as cancelled
    // as soon as it runs.
    bool listed() const { return !disks_.empty(); }
    DriveTree* tree() const { return tree_; }
    QPushButton* okButton() const { return ok_; }
    QCheckBox* deepScanBox() const { return deep_; }
    // After OK with "Deep scan" ticked: the disk is open whole, with an empty
    // tree, for the deep scan instead of the search.
    bool wholeDiskOpened() const { return wholeDiskOpened_; }
    std::string chosenSizeText() const { return chosenSizeText_; }
    const std::vector<PhysicalDiskRecord>& disks() const { return disks_; }

    int exec() override;

public slots:
    void accept() override;

private:
    RecoveryContext& ctx_;
    QtFrontend& frontend_;
    QtFrontend::Attachment attachment_;
    std::vector<PhysicalDiskRecord> disks_;
    DriveTree* tree_;
    QPushButton* ok_;
    QCheckBox* deep_;
    bool wholeDiskOpened_ = false;
    std::string chosenSizeText_;
};

}  // namespace rekovo
