#pragma once
// The program's main window: the drive-selection page. It lists the logical
// drives (or, after a search, the lost drives found on a disk), shows the
// details of the one marked, and on Next opens it for the scan.

#include <string>
#include <vector>

#include <QDialog>
#include <QStringList>

#include "engine/scan_driver.h"
#include "search/block_sysfs.h"
#include "search/logical_drives.h"
#include "shell/drive_page_layout.h"
#include "shell/qt_frontend.h"

namespace rekovo {

struct RecoveryContext;

extern const char* const kWelcomeText;
extern const char* const kFoundDrivesText;
extern const char* const kImagesNotListedText;  // "These images cannot be listed:"

// A panel text as shown: its line breaks were made for one font, so the lines
// of each paragraph are joined and wrapped to the panel's width instead.
QString PanelText(const char* text);

class DrivePage : public QDialog {
    Q_OBJECT
public:
    DrivePage(RecoveryContext& ctx, QtFrontend& frontend, const QStringList& images,
              DeviceFolders folders = {}, QWidget* parent = nullptr);

    // Lists the drives, as the page does once it shows.
    void loadDrives();
    // Adds volume or disk images to the list, each once; the ones that
    // cannot be listed are named with their reasons in one message.
    void addImages(const QStringList& paths);
    QStringList images() const { return images_; }
    bool showingLostDrives() const { return showingLostDrives_; }
    // After Next: DriveSource::Mounted or DriveSource::Found, for the scan.
    DriveSource driveSource() const { return driveSource_; }
    // After Next: what the scan window runs ("Deep scan" ticked, or a whole
    // disk chosen for the deep scan on the disk list).
    ScanDepth scanDepth() const;

    // For tests and the scripted runs.
    const std::vector<LogicalDriveRecord>& records() const { return records_; }

public slots:
    void next();
    void searchOrViewExisting();
    void openImage();

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool rebuild();
    void showRecord(int index);
    void setPanel(const QString& text);
    void setHighlight(bool on);
    void refuseDrive(bool rebuildList);
    bool openMountedDrive(const LogicalDriveRecord& record);
    bool openFoundDrive(int index);
    std::vector<std::string> imagePaths() const;
    // Takes the listable ones of `paths` into images_; "path: reason" lines
    // for the others.
    QStringList takeImages(const QStringList& paths);
    void reportImageProblems(const QStringList& problems);
    void fillRecentMenu();
    void fixPanelHeight();

    RecoveryContext& ctx_;
    QtFrontend& frontend_;
    QtFrontend::Attachment attachment_;
    DeviceFolders folders_;
    QStringList images_;
    QStringList startProblems_;  // of the images named at start, told once the page shows
    std::vector<LogicalDriveRecord> records_;
    bool showingLostDrives_ = false;
    bool loaded_ = false;
    DriveSource driveSource_ = DriveSource::Mounted;
    bool wholeDisk_ = false;
    QPoint dragStart_;

    DrivePageWidgets ui_;
};

}  // namespace rekovo
