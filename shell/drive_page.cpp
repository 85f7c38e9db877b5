/*
 * Shows one list of drives at a time, either the mounted drives and images or the drives a search
 * found, and showingLostDrives_ says which. rebuild() fills records_ and then the tree in the same
 * order, so that a marked row's index finds its record for the details and for opening. next()
 * opens the marked drive in the way its list needs and accepts the page only if that worked.
 * Images from the command line, the file dialog and the recent menu all go through takeImages().
 * The first listing waits until the window shows, and so do the problems of the images named at
 * start.
 */
#include "shell/drive_page.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include "controls/drive_tree.h"
#include "controls/hover_button.h"
#include "engine/context/recovery_context.h"
#include "engine/listing_facts.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "engine/sector_reader.h"
#include "help/help.h"
#include "res/artwork.h"
#include "search/found_drive.h"
#include "search/image_check.h"
#include "search/lost_partition_search.h"
#include "settings/settings.h"
#include "shell/disk_list_dialog.h"
#include "shell/drive_page_layout.h"

namespace rekovo {

const char* const kWelcomeText =
    " Welcome to Vantrel Rekovo. This software will recover data via simple\n steps from locally "
    "connected disks.\n\n List of all logical drives connected to your PC (locally) is displayed "
    "below. Select\n the drive that might contain deleted or lost data you need to recover.\n\n If "
    "you need to recover lost or deleted partition, select the option \"Search \n lost "
    "partitions\" to find and recover lost partition.";
const char* const kFoundDrivesText =
    " Select the partition which has lost or deleted data that needs to be recovered.\n\n If you "
    "want to recover from existing mounted partitions, click \"View existing\n partitions\" (Alt + "
    "V) button.";
const char* const kImagesNotListedText = "These images cannot be listed:";

namespace {

// kSearchLostText is defined in another source file, but it is a pointer to a literal and so set
// before any code runs; reading it during static initialization does not depend on the order of
// the files.
const QString kSearchText = QString::fromUtf8(kSearchLostText);
const QString kViewExistingText = QStringLiteral("&View existing partitions");

QString ItemText(const LogicalDriveRecord& record) {
    return QStringLiteral("Local Disk (") + QString::fromStdString(record.name) +
           QStringLiteral(")  ") + QString::fromStdString(record.fileSystem);
}

// `text` for rich text, with places to break a long path or name at.
QString Breakable(const QString& text) {
    // Escaping comes before the break marks go in, or their own "&" would be escaped and shown as
    // text. "/dev/sda" becomes "/", break, "dev/", break, "sda"; the break is a zero-width space,
    // so nothing visible is added.
    QString html = text.toHtmlEscaped();
    static const QRegularExpression breaks(QStringLiteral("([/_-])"));
    html.replace(breaks, QStringLiteral("\\1&#8203;"));
    return html;
}

// The marked drive's details, one line each, with the colons in a column of
// their own so that they line up in any font; then `note`, if any.
QString DetailsText(const LogicalDriveRecord& record, bool found, const std::string& note = {}) {
    QString rows;
    const auto row = [&rows](const char* label, const std::string& value) {
        // Both values go to one arg() call, which fills the places in a single pass; with two
        // chained calls a "%2" inside the first value would be replaced as well.
        rows += QStringLiteral("<tr><td>%1</td><td>&nbsp;:&nbsp;</td><td>%2</td></tr>")
                    .arg(QString::fromUtf8(label), Breakable(QString::fromStdString(value)));
    };
    row("Name", record.name);
    row("Media type", record.mediaType == 12 ? "Fixed hard disk media" : "Removable media");
    row("Size", record.sizeText);
    row("Volume serial number", record.serial);
    row("File system", record.fileSystem);
    if (!record.label.empty()) row("Volume label", record.label);
    // Two found drives (or partitions) alike in all else differ in where they start.
    if (found || record.partitionNumber != 0)
        row("Start sector", std::to_string(record.startSector));
    QString text = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">") + rows +
                   QStringLiteral("</table>");
    if (!note.empty())
        text += QStringLiteral("<p>") + QString::fromStdString(note).toHtmlEscaped() +
                QStringLiteral("</p>");
    return text;
}

// Why a drive did not open, for its box: the reason and what helps, a file
// system named, or, for a volume that is none of those, the search.
std::string OpenFailureText(const LogicalDriveRecord& record, const OpenResult& result) {
    // A CannotOpen result without a problem text falls through to the file system check, and from
    // there to the general text if that names nothing.
    if (result.status == OpenStatus::CannotOpen && !result.problem.empty()) return result.problem;
    if (result.status == OpenStatus::NoPartition)
        return record.path + " no longer holds partition " +
               std::to_string(record.partitionNumber) + ".";
    const std::string named = UnreadableFileSystemText(record.name, result);
    return named.empty() ? kOpenFailedText : named;
}

}  // namespace

QString PanelText(const char* text) {
    QString joined = QString::fromUtf8(text);
    // A single line break, with a space on either side if there is one, becomes one space:
    // "simple\n steps" turns into "simple steps". In "\n\n" the first break is refused because
    // another follows and the second because one precedes it, so the gap between paragraphs stays.
    joined.replace(QRegularExpression(QStringLiteral("(?<!\\n) ?\\n(?!\\n) ?")),
                   QStringLiteral(" "));
    return joined;
}

DrivePage::DrivePage(RecoveryContext& ctx, QtFrontend& frontend, const QStringList& images,
                     DeviceFolders folders, QWidget* parent)
    : QDialog(parent),
      ctx_(ctx),
      frontend_(frontend),
      attachment_(frontend, this, nullptr),
      folders_(std::move(folders)),
      ui_(BuildDrivePageLayout(this)) {
    setWindowTitle(QStringLiteral("Vantrel Rekovo"));
    setWindowIcon(ArtworkIcon(QStringLiteral("rekovo.svg")));
    setSizeGripEnabled(true);

    fixPanelHeight();

    connect(ui_.next, &QPushButton::clicked, this, &DrivePage::next);
    connect(ui_.exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_.refresh, &QPushButton::clicked, this, [this] { rebuild(); });
    connect(ui_.search, &QPushButton::clicked, this, &DrivePage::searchOrViewExisting);
    connect(ui_.openImage, &QPushButton::clicked, this, &DrivePage::openImage);
    connect(ui_.help, &HoverButton::clicked, this,
            [this] { ShowHelpTopic(this, QLatin1String(kHelpDrivePage)); });
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, ui_.help,
            &HoverButton::click);
    connect(ui_.tree, &DriveTree::marked, this, [this](int index) {
        ui_.next->setEnabled(ui_.tree->currentItem() != ui_.tree->root());
        showRecord(index);
    });
    // Next opens the marked drive, never "My Computer": it is off while the
    // root is the current item.
    connect(ui_.tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        ui_.next->setEnabled(current != ui_.tree->root() && ui_.tree->markedIndex() >= 0);
    });
    connect(ui_.recentMenu, &QMenu::aboutToShow, this, &DrivePage::fillRecentMenu);
    setPanel(QStringLiteral("Information"));
    setHighlight(true);
    resize(650, 500);
    // After resize(), so that a size kept from an earlier run replaces the default of 650 by 500.
    RememberWindowSize(this, QStringLiteral("drivePage"));
    // Before the menu is filled, as this changes both the recent images and images_, which the
    // menu leaves out.
    startProblems_ = takeImages(images);
    fillRecentMenu();
}

// The panel is as tall as its tallest text needs at the width it has, so
// that marking a drive never moves the list under the pointer, and no taller:
// the list keeps the rest of the page.
void DrivePage::fixPanelHeight() {
    LogicalDriveRecord longest;
    longest.name = longest.serial = longest.fileSystem = longest.sizeText = longest.label =
        "0000000000000000";
    // Before the layout has given the panel its width it can be narrower than it will ever be
    // shown, so 400 is the least used for measuring.
    const int width = std::max(kPanelMinimumWidth, ui_.panel->width());
    const QString shown = ui_.panel->text();
    int height = 0;
    const QString texts[] = {
        PanelText(kWelcomeText), PanelText(kFoundDrivesText),
        DetailsText(longest, true, CutShortText(VolumeCutShort{1ull << 40, false}))};
    for (const QString& text : texts) {
        // heightForWidth() measures the text the label holds, so each text is put in for a moment
        // and the shown one is put back after the loop.
        ui_.panel->setText(text);
        height = std::max(height, ui_.panel->heightForWidth(width));
    }
    ui_.panel->setText(shown);
    ui_.panel->setFixedHeight(height);
}

// A new width changes where the texts wrap, and with that the height they need.
void DrivePage::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fixPanelHeight();
}

// Fills two lists: images_ gains the images it does not have yet, while `taken` also holds those
// already listed, so that opening an image again still moves it to the front of the recent ones.
// An empty path is passed over without a problem line.
QStringList DrivePage::takeImages(const QStringList& paths) {
    QStringList problems;
    QStringList taken;
    for (const QString& path : paths) {
        if (path.isEmpty()) continue;
        const ImageCheck check = CheckImage(path.toStdString());
        if (check.problem != ImageProblem::None) {
            problems << path + QStringLiteral(": ") + QString::fromStdString(check.reason);
            continue;
        }
        // One file named twice, or by two paths, is listed once.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!images_.contains(canonical)) images_ << canonical;
        if (!taken.contains(canonical)) taken << canonical;
    }
    if (!taken.isEmpty()) RememberImages(taken);
    // The same unusable path named twice gives two equal lines; one is enough.
    problems.removeDuplicates();
    return problems;
}

void DrivePage::reportImageProblems(const QStringList& problems) {
    if (problems.isEmpty()) return;
    const QString text = QString::fromUtf8(kImagesNotListedText) + QStringLiteral("\n\n") +
                         problems.join(QLatin1Char('\n'));
    frontend_.message(text.toStdString(), "Error", Icon::Error, Buttons::Ok);
}

// Offers the recent images that are not in the list yet. It runs again after images are added,
// since those must drop out and the button must go off when nothing is left to offer.
void DrivePage::fillRecentMenu() {
    ui_.recentMenu->clear();
    for (const QString& path : RecentImages()) {
        if (images_.contains(path)) continue;
        QAction* action = ui_.recentMenu->addAction(path);
        // `path` is captured by value, as the loop variable is gone by the time the user picks the
        // entry.
        connect(action, &QAction::triggered, this, [this, path] { addImages({path}); });
    }
    ui_.recent->setEnabled(!ui_.recentMenu->isEmpty());
}

void DrivePage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window gets a show event each time it is shown again after being hidden; the drives are
    // listed for the first one.
    if (loaded_) return;
    loaded_ = true;
    // Listed once the window shows, as probing the drives can take a moment.
    QTimer::singleShot(0, this, &DrivePage::loadDrives);
}

void DrivePage::loadDrives() {
    // A direct call before the window shows counts as the first load, so showEvent() does not list
    // the drives a second time.
    loaded_ = true;
    ui_.next->setEnabled(false);
    setPanel(QStringLiteral("Loading drive list"));
    // Paints at once: the listing below holds up this thread, and an ordinary update() would wait
    // until it is over.
    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui_.search->setEnabled(false);
    ui_.refresh->setEnabled(false);
    // With nothing listed the page still says what it offers, not that it is loading.
    if (!rebuild()) setPanel(PanelText(kWelcomeText));
    setHighlight(false);
    ui_.search->setEnabled(true);
    ui_.refresh->setEnabled(true);
    // Override cursors are stacked, so each one set needs its own restore; a return added in
    // between would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
    reportImageProblems(startProblems_);
    // loadDrives() runs again when the user goes back to the existing partitions, and the start
    // problems are to be told once.
    startProblems_.clear();
}

std::vector<std::string> DrivePage::imagePaths() const {
    std::vector<std::string> paths;
    for (const QString& image : images_) paths.push_back(image.toStdString());
    return paths;
}

// Lists the drives that showingLostDrives_ asks for, so callers set the flag first. An empty list
// is reported here and gives false with the panel untouched, which lets the caller decide what to
// show instead.
bool DrivePage::rebuild() {
    records_ = showingLostDrives_
                   ? ListFoundDrives(ctx_)
                   : ListLogicalDrives(folders_.classBlock, folders_.dev, imagePaths());
    if (records_.empty()) {
        frontend_.message(kNoDrivesText, "Error", Icon::Error, Buttons::Ok);
        return false;
    }
    QString panel = PanelText(showingLostDrives_ ? kFoundDrivesText : kWelcomeText);
    if (showingLostDrives_ && ctx_.searchStopped)
        panel += QStringLiteral("\n\n") + QString::fromUtf8(kSearchStoppedText);
    setPanel(panel);
    QStringList texts;
    for (const LogicalDriveRecord& record : records_) texts << ItemText(record);
    ui_.tree->rebuild(texts, QStringLiteral("drive.svg"));
    ui_.tree->scrollToTop();
    // The earlier mark belonged to the replaced list, so Next waits for a new one.
    ui_.next->setEnabled(false);
    return true;
}

void DrivePage::setPanel(const QString& text) {
    ui_.panel->setText(text);
}

// While highlighted, the panel's text is blue.
void DrivePage::setHighlight(bool on) {
    ui_.panel->setStyleSheet(on ? QStringLiteral("color: #0000ff;") : QString());
}

// An index outside records_, such as a negative one for no drive, leaves the panel as it is.
void DrivePage::showRecord(int index) {
    if (index < 0 || index >= static_cast<int>(records_.size())) return;
    const LogicalDriveRecord& record = records_[static_cast<size_t>(index)];
    // A found drive is looked up by its position in the context's list, so records_ has to keep
    // the order ListFoundDrives() gave; an image is looked up by its name.
    const VolumeCutShort cut = showingLostDrives_
                                   ? CutShortOfFoundDrive(ctx_, static_cast<size_t>(index))
                                   : CutShortOfImage(record.name);
    setPanel(DetailsText(record, showingLostDrives_, CutShortText(cut)));
}

void DrivePage::addImages(const QStringList& paths) {
    const QStringList problems = takeImages(paths);
    fillRecentMenu();
    // While found drives are shown, the new images just wait in images_; going back to the
    // existing partitions lists them.
    if (!showingLostDrives_) rebuild();
    // Told last, so that the good images are already listed behind the message.
    reportImageProblems(problems);
}

void DrivePage::openImage() {
    // In the folder of the image opened last.
    const QString last = RecentImages().value(0);
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Open image"), last.isEmpty() ? QString() : QFileInfo(last).path(),
        QStringLiteral("Disk and volume images (*.img *.dd *.raw *.bin *.iso);;All files (*)"));
    addImages(paths);
}

// The button works both ways: from the found drives back to the existing ones, or from the
// existing ones through the disk list and its search to the found ones. Its text changes with the
// list shown.
void DrivePage::searchOrViewExisting() {
    if (showingLostDrives_) {
        setHighlight(true);
        // Cleared before the found drives are freed, so that marking a row or listing again no
        // longer looks into the context's found drives.
        showingLostDrives_ = false;
        FreeFoundDrives(ctx_);
        QTimer::singleShot(0, this, &DrivePage::loadDrives);
        ui_.search->setText(kSearchText);
        setPanel(QStringLiteral("Information"));
        return;
    }
    setHighlight(false);
    // The images go along, so that lost partitions can be searched for inside an image too.
    DiskListDialog disks(ctx_, frontend_, folders_.classBlock, folders_.dev, imagePaths(), this);
    if (disks.exec() != QDialog::Accepted) return;
    if (disks.wholeDiskOpened()) {
        // The disk is open whole for the deep scan: nothing to pick here.
        setHighlight(true);
        // Makes scanDepth() answer DeepOnly whatever the page's own box says; next() clears it
        // again when a listed drive is picked.
        wholeDisk_ = true;
        driveSource_ = DriveSource::Mounted;
        ctx_.fileSystemText = "None";
        ctx_.sizeText = disks.chosenSizeText();
        accept();
        return;
    }
    // Set ahead of rebuild(), which reads it. If the search found nothing, the flag goes back, the
    // existing drives are listed again and the button keeps its search text.
    showingLostDrives_ = true;
    if (!rebuild()) {
        showingLostDrives_ = false;
        rebuild();
        return;
    }
    ui_.search->setText(kViewExistingText);
}

// Keeps the page open after a drive failed to open. Listing again drops a drive that has gone in
// the meantime.
void DrivePage::refuseDrive(bool rebuildList) {
    ui_.next->setEnabled(false);
    if (rebuildList) rebuild();
}

bool DrivePage::openMountedDrive(const LogicalDriveRecord& record) {
    // A partition number other than 0 means a partition inside an image: number 2 opens the second
    // partition entry's volume by the image's path and that number, while 0 opens the path itself
    // as one volume.
    const OpenResult result = record.partitionNumber != 0
                                  ? OpenImagePartition(ctx_, record.path, record.partitionNumber)
                                  : OpenVolume(ctx_, record.path);
    if (result.status != OpenStatus::Opened) {
        frontend_.message(OpenFailureText(record, result), "Error", Icon::Error, Buttons::Ok);
        refuseDrive(true);
        return false;
    }
    ctx_.partitionName = record.name;
    return true;
}

// `index` counts in the context's found drives as well as in records_. The name is stored after
// the drive is ready, so a refused one does not leave its name in the context.
bool DrivePage::openFoundDrive(int index) {
    if (!PrepareFoundDrive(ctx_, static_cast<size_t>(index))) {
        refuseDrive(true);
        return false;
    }
    ctx_.partitionName = records_[static_cast<size_t>(index)].name;
    return true;
}

ScanDepth DrivePage::scanDepth() const {
    if (wholeDisk_) return ScanDepth::DeepOnly;
    return ui_.deepScan->isChecked() ? ScanDepth::Deep : ScanDepth::Normal;
}

void DrivePage::next() {
    const int index = ui_.tree->markedIndex();
    if (index < 0 || ui_.tree->currentItem() == ui_.tree->root()) return;
    // An earlier visit to the disk list may have left this set, which would turn the scan of a
    // listed drive into a deep scan alone.
    wholeDisk_ = false;
    // A copy, because a failed opening lists the drives again and replaces records_ while this
    // call is still running.
    const LogicalDriveRecord record = records_[static_cast<size_t>(index)];
    driveSource_ = showingLostDrives_ ? DriveSource::Found : DriveSource::Mounted;
    const bool opened = showingLostDrives_ ? openFoundDrive(index) : openMountedDrive(record);
    if (!opened) return;
    // Set after the opening succeeded; the partition name was already stored by the function that
    // opened the drive.
    ctx_.fileSystemText = record.fileSystem;
    ctx_.sizeText = record.sizeText;
    accept();
}

// The page can be dragged by any free spot of its client area.
void DrivePage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragStart_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void DrivePage::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragStart_);
    QDialog::mouseMoveEvent(event);
}

}  // namespace rekovo
