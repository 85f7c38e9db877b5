#include "shell/drive_page.h"

#include <algorithm>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/context/recovery_context.h"
#include "engine/listing_facts.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "engine/sector_reader.h"
#include "search/found_drive.h"
#include "search/image_check.h"
#include "search/lost_partition_search.h"
#include "res/artwork.h"
#include "shell/disk_list_dialog.h"
#include "controls/drive_tree.h"
#include "help/help.h"
#include "settings/settings.h"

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

const QString kSearchText = QStringLiteral("&Search lost partitions");
const QString kViewExistingText = QStringLiteral("&View existing partitions");
// Wide enough for the welcome text's lines as they were made.
constexpr int kPanelMinimumWidth = 400;

QString ItemText(const LogicalDriveRecord& record) {
    return QStringLiteral("Local Disk (") + QString::fromStdString(record.name) +
           QStringLiteral(")  ") + QString::fromStdString(record.fileSystem);
}

QString DetailsText(const LogicalDriveRecord& record, bool found) {
    const auto line = [](const char* label, const std::string& value) {
        return QString::fromUtf8(label) + QString::fromStdString(value) + QStringLiteral("\n\n");
    };
    QString text = line("Name                                   :  ", record.name) +
                   line("Media type                           :  ",
                        record.mediaType == 12 ? "Fixed hard disk media" : "Removable media") +
                   line("Size                                     :  ", record.sizeText) +
                   line("Volume serial number         :  ", record.serial) +
                   line("File system                          :  ", record.fileSystem);
    if (!record.label.empty()) text += line("Volume label                        :  ", record.label);
    // Two found drives (or partitions) alike in all else differ in where they start.
    if (found || record.partitionNumber != 0)
        text += line("Start sector                          :  ", std::to_string(record.startSector));
    return text;
}

// Why a drive did not open, for its box: the reason and what helps, a file
// system named, or, for a volume that is none of those, the search.
std::string OpenFailureText(const LogicalDriveRecord& record, const OpenResult& result) {
    if (result.status == OpenStatus::CannotOpen && !result.problem.empty()) return result.problem;
    if (result.status == OpenStatus::NoPartition)
        return record.path + " no longer holds partition " + std::to_string(record.partitionNumber) + ".";
    const std::string named = UnreadableFileSystemText(record.name, result);
    return named.empty() ? kOpenFailedText : named;
}

QFont PageFont(int pixels, int weight) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace

QString PanelText(const char* text) {
    QString joined = QString::fromUtf8(text);
    joined.replace(QRegularExpression(QStringLiteral("(?<!\\n) ?\\n(?!\\n) ?")), QStringLiteral(" "));
    return joined;
}

DrivePage::DrivePage(RecoveryContext& ctx, QtFrontend& frontend, const QStringList& images,
                     DeviceFolders folders, QWidget* parent)
    : QDialog(parent),
      ctx_(ctx),
      frontend_(frontend),
      attachment_(frontend, this, nullptr),
      folders_(std::move(folders)) {
    setWindowTitle(QStringLiteral("Vantrel Rekovo"));
    setWindowIcon(ArtworkIcon(QStringLiteral("rekovo.svg")));
    setSizeGripEnabled(true);

    auto* picture = new QLabel(this);
    picture->setPixmap(ArtworkPixmap(QStringLiteral("sidebar.svg")));
    picture->setAlignment(Qt::AlignTop);
    picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);

    auto* heading = new QLabel(QStringLiteral("Information"), this);
    heading->setFont(PageFont(22, 700));
    panel_ = new QLabel(this);
    panel_->setObjectName(QStringLiteral("panel"));
    panel_->setFont(PageFont(14, 400));
    panel_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // A long image path must not widen the window.
    panel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    panel_->setMinimumWidth(kPanelMinimumWidth);
    panel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panel_->setWordWrap(true);
    fixPanelHeight();
    auto* treeLabel = new QLabel(QStringLiteral("Select Logical &Drive"), this);
    treeLabel->setFont(PageFont(14, 400));
    tree_ = new DriveTree(this);
    treeLabel->setBuddy(tree_);

    help_ = new QPushButton(ArtworkIcon(QStringLiteral("help.svg")), QString(), this);
    help_->setToolTip(QStringLiteral("Help"));
    help_->setFlat(true);
    help_->setIconSize(QSize(24, 24));
    help_->setAutoDefault(false);
    openImage_ = new QPushButton(QStringLiteral("&Open image…"), this);
    recent_ = new QToolButton(this);
    recent_->setArrowType(Qt::DownArrow);
    recent_->setToolTip(QStringLiteral("Recent images"));
    recent_->setPopupMode(QToolButton::InstantPopup);
    recentMenu_ = new QMenu(QStringLiteral("Recent images"), recent_);
    recent_->setMenu(recentMenu_);
    search_ = new QPushButton(kSearchText, this);
    refresh_ = new QPushButton(QStringLiteral("&Refresh Drives"), this);
    next_ = new QPushButton(QStringLiteral("&Next >"), this);
    exit_ = new QPushButton(QStringLiteral("&Exit"), this);
    next_->setEnabled(false);
    for (QPushButton* button : {openImage_, search_, refresh_, exit_}) button->setAutoDefault(false);
    next_->setDefault(true);

    auto* right = new QVBoxLayout;
    right->addWidget(heading);
    right->addWidget(panel_);
    right->addWidget(treeLabel);
    right->addWidget(tree_, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help_);
    buttons->addWidget(openImage_);
    buttons->addWidget(recent_);
    buttons->addStretch();
    buttons->addWidget(search_);
    buttons->addWidget(refresh_);
    buttons->addWidget(next_);
    buttons->addWidget(exit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    connect(next_, &QPushButton::clicked, this, &DrivePage::next);
    connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
    connect(refresh_, &QPushButton::clicked, this, [this] { rebuild(); });
    connect(search_, &QPushButton::clicked, this, &DrivePage::searchOrViewExisting);
    connect(openImage_, &QPushButton::clicked, this, &DrivePage::openImage);
    connect(help_, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(this, QLatin1String(kHelpDrivePage)); });
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, help_,
            &QPushButton::click);
    connect(tree_, &DriveTree::marked, this, [this](int index) {
        next_->setEnabled(true);
        showRecord(index);
    });
    connect(recentMenu_, &QMenu::aboutToShow, this, &DrivePage::fillRecentMenu);
    setPanel(QStringLiteral("Information"));
    setHighlight(true);
    resize(650, 500);
    RememberWindowSize(this, QStringLiteral("drivePage"));
    startProblems_ = takeImages(images);
    fillRecentMenu();
}

// The panel is as tall as its tallest text needs at its narrowest, so that
// marking a drive never moves the list under the pointer.
void DrivePage::fixPanelHeight() {
    LogicalDriveRecord longest;
    longest.name = longest.serial = longest.fileSystem = longest.sizeText = longest.label = "0000000000000000";
    int height = 0;
    const QString texts[] = {PanelText(kWelcomeText), PanelText(kFoundDrivesText), DetailsText(longest, true)};
    for (const QString& text : texts) {
        panel_->setText(text);
        height = std::max(height, panel_->heightForWidth(kPanelMinimumWidth));
    }
    panel_->setFixedHeight(height);
}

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
    problems.removeDuplicates();
    return problems;
}

void DrivePage::reportImageProblems(const QStringList& problems) {
    if (problems.isEmpty()) return;
    const QString text = QString::fromUtf8(kImagesNotListedText) + QStringLiteral("\n\n") +
                         problems.join(QLatin1Char('\n'));
    frontend_.message(text.toStdString(), "Error", Icon::Error, Buttons::Ok);
}

void DrivePage::fillRecentMenu() {
    recentMenu_->clear();
    for (const QString& path : RecentImages()) {
        if (images_.contains(path)) continue;
        QAction* action = recentMenu_->addAction(path);
        connect(action, &QAction::triggered, this, [this, path] { addImages({path}); });
    }
    recent_->setEnabled(!recentMenu_->isEmpty());
}

void DrivePage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (loaded_) return;
    loaded_ = true;
    // Listed once the window shows, as probing the drives can take a moment.
    QTimer::singleShot(0, this, &DrivePage::loadDrives);
}

void DrivePage::loadDrives() {
    loaded_ = true;
    next_->setEnabled(false);
    setPanel(QStringLiteral("Loading drive list"));
    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    search_->setEnabled(false);
    refresh_->setEnabled(false);
    // With nothing listed the page still says what it offers, not that it is loading.
    if (!rebuild()) setPanel(PanelText(kWelcomeText));
    setHighlight(false);
    search_->setEnabled(true);
    refresh_->setEnabled(true);
    QApplication::restoreOverrideCursor();
    reportImageProblems(startProblems_);
    startProblems_.clear();
}

std::vector<std::string> DrivePage::imagePaths() const {
    std::vector<std::string> paths;
    for (const QString& image : images_) paths.push_back(image.toStdString());
    return paths;
}

bool DrivePage::rebuild() {
    records_ = showingLostDrives_ ? ListFoundDrives(ctx_)
                                  : ListLogicalDrives(folders_.classBlock, folders_.dev, imagePaths());
    if (records_.empty()) {
        frontend_.message(kNoDrivesText, "Error", Icon::Error, Buttons::Ok);
        return false;
    }
    QString panel = PanelText(showingLostDrives_ ? kFoundDrivesText : kWelcomeText);
    if (showingLostDrives_ && ctx_.searchStopped) panel += QStringLiteral("\n\n") + QString::fromUtf8(kSearchStoppedText);
    setPanel(panel);
    QStringList texts;
    for (const LogicalDriveRecord& record : records_) texts << ItemText(record);
    tree_->rebuild(texts, QStringLiteral("drive.svg"));
    tree_->scrollToTop();
    next_->setEnabled(false);
    return true;
}

void DrivePage::setPanel(const QString& text) { panel_->setText(text); }

// While highlighted, the panel's text is blue.
void DrivePage::setHighlight(bool on) {
    panel_->setStyleSheet(on ? QStringLiteral("color: #0000ff;") : QString());
}

void DrivePage::showRecord(int index) {
    if (index < 0 || index >= static_cast<int>(records_.size())) return;
    const LogicalDriveRecord& record = records_[static_cast<size_t>(index)];
    const VolumeCutShort cut = showingLostDrives_ ? CutShortOfFoundDrive(ctx_, static_cast<size_t>(index))
                                                  : CutShortOfImage(record.name);
    setPanel(DetailsText(record, showingLostDrives_) + QString::fromStdString(CutShortText(cut)));
}

void DrivePage::addImages(const QStringList& paths) {
    const QStringList problems = takeImages(paths);
    fillRecentMenu();
    if (!showingLostDrives_) rebuild();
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

void DrivePage::searchOrViewExisting() {
    if (showingLostDrives_) {
        setHighlight(true);
        showingLostDrives_ = false;
        FreeFoundDrives(ctx_);
        QTimer::singleShot(0, this, &DrivePage::loadDrives);
        search_->setText(kSearchText);
        setPanel(QStringLiteral("Information"));
        return;
    }
    setHighlight(false);
    DiskListDialog disks(ctx_, frontend_, folders_.classBlock, folders_.dev, imagePaths(), this);
    if (disks.exec() != QDialog::Accepted) return;
    showingLostDrives_ = true;
    if (!rebuild()) {
        showingLostDrives_ = false;
        rebuild();
        return;
    }
    search_->setText(kViewExistingText);
}

void DrivePage::refuseDrive(bool rebuildList) {
    next_->setEnabled(false);
    if (rebuildList) rebuild();
}

bool DrivePage::openMountedDrive(const LogicalDriveRecord& record) {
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

bool DrivePage::openFoundDrive(int index) {
    if (!PrepareFoundDrive(ctx_, static_cast<size_t>(index))) {
        refuseDrive(true);
        return false;
    }
    ctx_.partitionName = records_[static_cast<size_t>(index)].name;
    return true;
}

void DrivePage::next() {
    const int index = tree_->markedIndex();
    if (index < 0 || tree_->currentItem() == tree_->root()) return;
    const LogicalDriveRecord record = records_[static_cast<size_t>(index)];
    driveSource_ = showingLostDrives_ ? DriveSource::Found : DriveSource::Mounted;
    const bool opened = showingLostDrives_ ? openFoundDrive(index) : openMountedDrive(record);
    if (!opened) return;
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
