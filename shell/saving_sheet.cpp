/*
 * Lets the user choose where the ticked items go: a folder on the first tab, a disc burner and a
 * cache drive on the second. The pages hold the fields and signal changes, and the sheet answers
 * by enabling or disabling OK for the open tab. OK leads to confirm, which checks the target
 * against the source drive, asks for the disclaimer, creates the folder for a local save and then
 * accepts. options() reads the choices from the same widgets, so call it while the sheet still
 * exists.
 */
#include "shell/saving_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "engine/context/recovery_context.h"
#include "help/help.h"
#include "output/burn/burn_kit.h"
#include "output/cache_locations.h"
#include "output/save_request.h"
#include "output/source_guard.h"
#include "settings/settings.h"
#include "shell/exclusion_controls.h"

namespace rekovo {

// The two disclaimers differ in what gets written to the chosen drive: the saved files themselves,
// or the temporary cache of a burn.
const char* const kLocalDisclaimerText =
    "Please ensure that you are not saving data to\nthe same location from where you are "
    "recovering. \n\nSaving data to the same location would result in\npermanent data loss.\n\n"
    "Do you want to continue?";
const char* const kBurnDisclaimerText =
    "Please ensure that you are not using the same location\nto store cache from where you are "
    "recovering data.\n\nUsing the same location to store cache would result in\npermanent data "
    "loss.\n\nDo you want to continue?";

namespace {

// Must match the order of the addTab calls in SavingSheet, as burnPageActive compares the current
// tab with it.
constexpr int kLocalPageIndex = 0;

// A page's "Compress Data" box: always offered (there is no drive type that
// rules it out here).
QCheckBox* CompressBox(QWidget* page) {
    return new QCheckBox(QStringLiteral("&Compress Data"), page);
}

}  // namespace

// Opens where the last save went.
QString AskSaveFolder(QWidget* owner) {
    // Returns an empty string when cancelled.
    return QFileDialog::getExistingDirectory(owner,
                                             QStringLiteral("Please choose location to save data"),
                                             LastDestinationFolder(), QFileDialog::ShowDirsOnly);
}

LocalDrivePage::LocalDrivePage(RecoveryContext& ctx, const MessageBoxRunner& boxes,
                               FolderChooser chooseFolder, QWidget* parent)
    : QWidget(parent) {
    auto* label = new QLabel(QStringLiteral("&Local Drives"), this);
    path_ = new QLineEdit(this);
    // The hint shows while the field is empty, so an empty field and the
    // hint are one state: no path.
    path_->setPlaceholderText(QStringLiteral("Enter path to save data"));
    label->setBuddy(path_);
    browse_ = new QPushButton(QStringLiteral("..."), this);
    exclusions_ = new ExclusionControls(ctx, ExclusionPage::LocalDrive, boxes, this);
    compress_ = CompressBox(this);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_);
    pathRow->addWidget(browse_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(pathRow);
    layout->addSpacing(12);
    layout->addWidget(exclusions_);
    layout->addStretch();
    layout->addWidget(compress_);
    // textChanged also fires for setText, so a folder picked with the browse button updates OK
    // just as a typed one does.
    connect(path_, &QLineEdit::textChanged, this, &LocalDrivePage::pathChanged);
    connect(browse_, &QPushButton::clicked, this, [this, chooseFolder] {
        const QString folder = chooseFolder(this);
        // A cancelled chooser leaves the path already in the field alone.
        if (!folder.isEmpty()) path_->setText(folder);
    });
}

BurnPage::BurnPage(RecoveryContext& ctx, const MessageBoxRunner& boxes, BurnKit* kit,
                   QWidget* parent)
    : QWidget(parent), ctx_(ctx), boxes_(boxes), kit_(kit) {
    auto* deviceLabel = new QLabel(QStringLiteral("&CD/DVD Burning Devices"), this);
    devices_ = new QComboBox(this);
    deviceLabel->setBuddy(devices_);
    // List position = the kit's device index.
    for (int i = 0; kit_ && i < kit_->burnerDeviceCount(); ++i)
        devices_->addItem(QString::fromStdString(kit_->burnerDeviceName(i)));
    auto* cacheLabel = new QLabel(QStringLiteral("Select drive to save temporary cache"), this);
    cache_ = new QComboBox(this);
    cacheLabel->setBuddy(cache_);
    // Shows the descriptive text but keeps the mount point as item data; cacheDrive and
    // cacheChosen read the data, never the text.
    for (const CacheLocation& location : ListCacheLocations(ctx.guardedSource()))
        cache_->addItem(QString::fromStdString(CacheLocationText(location)),
                        QString::fromStdString(location.mountPoint));
    exclusions_ = new ExclusionControls(ctx, ExclusionPage::Burn, boxes, this);
    compress_ = CompressBox(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(deviceLabel);
    layout->addWidget(devices_);
    layout->addWidget(cacheLabel);
    layout->addWidget(cache_);
    layout->addSpacing(12);
    layout->addWidget(exclusions_);
    layout->addStretch();
    layout->addWidget(compress_);
    // activated is sent for the user's own choices, so filling the list above brings up no warning
    // box.
    connect(cache_, &QComboBox::activated, this, &BurnPage::cacheChosen);
    // Connected after the list is filled, so adding the first item does not select a device on the
    // kit; the call below does that once, when there is a device.
    connect(devices_, &QComboBox::currentIndexChanged, this, &BurnPage::deviceChosen);
    if (devices_->count() > 0) deviceChosen(0);
}

int BurnPage::device() const {
    return devices_->currentIndex();
}

void BurnPage::deviceChosen(int index) {
    // The order counts: the device must be selected before the kit is asked whether it can write.
    // An index of -1, from an empty list, stops the chain before the kit is touched.
    canWrite_ = kit_ && index >= 0 && kit_->burnerSelectDevice(index) && kit_->burnerCanWrite();
    // Sent even if canWrite_ is unchanged. The call from the constructor reaches nobody yet, so
    // the sheet sets OK itself at the end of its own constructor.
    emit deviceChanged();
}

std::string BurnPage::cacheDrive() const {
    // With no cache location listed the data is invalid and this yields an empty string, which
    // keeps OK disabled.
    return cache_->currentData().toString().toStdString();
}

void BurnPage::cacheChosen(int index) {
    const std::string mountPoint = cache_->itemData(index).toString().toStdString();
    // A warning only: the choice stands.
    if (CheckCacheSpace(mountPoint, ctx_.tickedBytes) == CacheSpace::Insufficient)
        boxes_(this, QString::fromUtf8(kInsufficientCacheText), QStringLiteral("Information"),
               Icon::Information, Buttons::Ok);
}

SavingSheet::SavingSheet(RecoveryContext& ctx, MessageBoxRunner boxes, FolderChooser chooseFolder,
                         BurnKit* kit, QWidget* parent)
    : QDialog(parent), ctx_(ctx), boxes_(std::move(boxes)) {
    setWindowTitle(QStringLiteral("Saving Options"));
    tabs_ = new QTabWidget(this);
    // The pages get the member boxes_; the parameter was moved from in the initializer list and
    // must not be used here.
    local_ = new LocalDrivePage(ctx, boxes_, std::move(chooseFolder), tabs_);
    burn_ = new BurnPage(ctx, boxes_, kit, tabs_);
    tabs_->addTab(local_, QStringLiteral("Save data to local drive"));
    tabs_->addTab(burn_, QStringLiteral("Burn data to CD/DVD"));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
    connect(tabs_, &QTabWidget::currentChanged, this, &SavingSheet::updateOk);
    connect(local_, &LocalDrivePage::pathChanged, this, &SavingSheet::updateOk);
    connect(burn_, &BurnPage::deviceChanged, this, &SavingSheet::updateOk);
    connect(local_->compressBox(), &QCheckBox::clicked, this, &SavingSheet::compressionClicked);
    connect(burn_->compressBox(), &QCheckBox::clicked, this, &SavingSheet::compressionClicked);
    connect(ok_, &QPushButton::clicked, this, &SavingSheet::confirm);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &SavingSheet::showHelp);
    resize(480, 420);
    // Sets the first state of OK, since the signals the pages sent while being built came before
    // the connections above.
    updateOk();
}

bool SavingSheet::burnPageActive() const {
    // Any tab other than the first counts as the burn page.
    return tabs_->currentIndex() != kLocalPageIndex;
}

SaveOptions SavingSheet::options() const {
    SaveOptions options;
    options.keepTicks = true;
    options.compress = compress_;
    if (burnPageActive()) {
        options.mode = SAVE_TO_BURN_CACHE;
        // For a burn this is the folder in which the cache is made, not the disc; the disc is
        // named by burnDevice.
        options.destination =
            CacheFolderParent(burn_->cacheDrive(), QDir::tempPath().toStdString());
        options.burnDevice = burn_->device();
    } else {
        // Once confirm has made the folder, the path it returned takes precedence over the typed
        // text. Before that, confirmedFolder_ is empty and the field is used.
        options.destination =
            confirmedFolder_.empty() ? local_->pathField()->text().toStdString() : confirmedFolder_;
    }
    return options;
}

// One choice for both pages: the box clicked last decides.
void SavingSheet::compressionClicked(bool checked) {
    compress_ = checked;
}

void SavingSheet::updateOk() {
    // Tests only that something was entered; whether the folder or drive may be used is left to
    // confirm, so typing does not touch the disk. A burn needs both a writable device and a cache
    // drive.
    ok_->setEnabled(burnPageActive() ? burn_->deviceCanWrite() && !burn_->cacheDrive().empty()
                                     : !local_->pathField()->text().isEmpty());
}

// The steps run from harmless to lasting: refusal, disclaimer, folder creation, accept. Leaving at
// any earlier step keeps the sheet open with nothing created.
void SavingSheet::confirm() {
    const bool burn = burnPageActive();
    const std::string target =
        burn ? burn_->cacheDrive() : local_->pathField()->text().toStdString();
    // Refused here, before anything is made there: creating a folder on the
    // source is already a write to it.
    const std::string refusal = burn ? CheckDestination(target, ctx_.guardedSource())
                                     : DestinationRefusal(target, ctx_.guardedSource());
    if (!refusal.empty()) {
        // The burn refusal gets the drive's mount point in front, so the user sees which entry of
        // the cache list is meant.
        refuse(burn ? target + ": " + refusal : refusal);
        return;
    }
    const char* disclaimer = burn ? kBurnDisclaimerText : kLocalDisclaimerText;
    if (boxes_(this, QString::fromUtf8(disclaimer), QStringLiteral("Disclaimer"), Icon::Warning,
               Buttons::OkCancel) != Answer::Ok)
        return;  // back to the sheet
    if (!burn) {
        // A folder typed that does not exist yet is made, as the command
        // line makes its --to.
        std::string folder, error;
        // The source is passed in again, and on failure error holds the text to show; neither the
        // confirmed folder nor the remembered one is changed then.
        if (!MakeDestinationFolder(target, ctx_.guardedSource(), folder, error)) {
            refuse(error);
            return;
        }
        confirmedFolder_ = folder;
        // Remembered before the save has run, so the next folder chooser opens here even if that
        // save is stopped or fails.
        SetLastDestinationFolder(QString::fromStdString(folder));
    }
    // Comes last, because ConfirmSaveOptions treats an accepted sheet as permission to start.
    accept();
}

void SavingSheet::refuse(const std::string& reason) {
    boxes_(this, QString::fromStdString(reason), QStringLiteral("Error"), Icon::Error, Buttons::Ok);
}

void SavingSheet::showHelp() {
    if (burnPageActive())
        ShowHelpTopic(nullptr, QLatin1String(kHelpBurn));
    else
        ShowHelpTopic(local_, QLatin1String(kHelpSaveData));
}

}  // namespace rekovo
