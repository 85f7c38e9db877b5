#pragma once
// "Saving Options": where and how the ticked items are saved. The page left
// active decides between a save into a folder and a burn; both pages share
// one compression choice and the context's exclusion list. The sheet only
// records choices and hands them back as SaveOptions; the save runs
// afterwards in the operation window.

#include <functional>
#include <string>

#include <QDialog>

#include "output/save_request.h"
#include "shell/qt_frontend.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace rekovo {

struct RecoveryContext;
class BurnKit;
class ExclusionControls;

extern const char* const kLocalDisclaimerText;
extern const char* const kBurnDisclaimerText;

// Asks for a folder ("" when the user cancels); tests pass their own.
using FolderChooser = std::function<QString(QWidget* owner)>;
QString AskSaveFolder(QWidget* owner);

class LocalDrivePage : public QWidget {
    Q_OBJECT
public:
    LocalDrivePage(RecoveryContext& ctx, const MessageBoxRunner& boxes, FolderChooser chooseFolder,
                   QWidget* parent = nullptr);
    QLineEdit* pathField() const { return path_; }
    QPushButton* browseButton() const { return browse_; }
    QCheckBox* compressBox() const { return compress_; }
    ExclusionControls* exclusions() const { return exclusions_; }

signals:
    void pathChanged();

private:
    QLineEdit* path_;
    QPushButton* browse_;
    QCheckBox* compress_;
    ExclusionControls* exclusions_;
};

class BurnPage : public QWidget {
    Q_OBJECT
public:
    // Lists the kit's devices, in the kit's order; none without a kit.
    BurnPage(RecoveryContext& ctx, const MessageBoxRunner& boxes, BurnKit* kit,
             QWidget* parent = nullptr);
    QComboBox* deviceList() const { return devices_; }
    QComboBox* cacheList() const { return cache_; }
    QCheckBox* compressBox() const { return compress_; }
    ExclusionControls* exclusions() const { return exclusions_; }
    // The mount point of the cache drive chosen; "" when there is none.
    std::string cacheDrive() const;
    // The kit's index of the device chosen, -1 when there is none.
    int device() const;
    // Whether the chosen device can burn.
    bool deviceCanWrite() const { return canWrite_; }

signals:
    void deviceChanged();

private:
    void cacheChosen(int index);
    void deviceChosen(int index);

    RecoveryContext& ctx_;
    MessageBoxRunner boxes_;
    BurnKit* kit_;
    bool canWrite_ = false;
    QComboBox* devices_;
    QComboBox* cache_;
    QCheckBox* compress_;
    ExclusionControls* exclusions_;
};

class SavingSheet : public QDialog {
    Q_OBJECT
public:
    // `kit` gives the burn page its devices; none: nothing can be burnt.
    SavingSheet(RecoveryContext& ctx, MessageBoxRunner boxes = ShowMessageBox,
                FolderChooser chooseFolder = AskSaveFolder, BurnKit* kit = nullptr,
                QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    LocalDrivePage* localPage() const { return local_; }
    BurnPage* burnPage() const { return burn_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // What the sheet stands at: once accepted, the save the user confirmed.
    SaveOptions options() const;

private:
    bool burnPageActive() const;
    void compressionClicked(bool checked);
    void updateOk();
    void confirm();
    // An "Error" box with `reason`; the sheet stays open.
    void refuse(const std::string& reason);
    void showHelp();

    RecoveryContext& ctx_;
    MessageBoxRunner boxes_;
    QTabWidget* tabs_;
    LocalDrivePage* local_;
    BurnPage* burn_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool compress_ = false;
    // The folder OK made for a save into a folder.
    std::string confirmedFolder_;
};

}  // namespace rekovo
