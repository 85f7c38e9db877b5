#include "shell/saving_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "engine/context/recovery_context.h"
#include "output/cache_locations.h"
#include "output/save_request.h"
#include "output/source_guard.h"
#include "shell/exclusion_controls.h"
#include "help/help.h"
#include "settings/settings.h"

namespace rekovo {

const char* const kLocalDisclaimerText =
    "Please ensure that you are not saving data to\nthe same location from where you are "
    "recovering. \n\nSaving data to the same location would result in\npermanent data loss.\n\n"
    "Do you want to continue?";
const char* const kBurnDisclaimerText =
    "Please ensure that you are not using the same location\nto store cache from where you are "
    "recovering data.\n\nUsing the same location to store cache would result in\npermanent data "
    "loss.\n\nDo you want to continue?";

const char* const kBurnUnavailableText = "Burning to CD/DVD is not available in this version.";

namespace {

constexpr int kLocalPageIndex = 0;

// A page's "Compress Data" box: always offered (there is no drive type that
// rules it out here), showing and setting the shared choice.
QCheckBox* CompressBox(RecoveryContext& ctx, QWidget* page) {
    auto* box = new QCheckBox(QStringLiteral("&Compress Data"), page);
    box->setChecked(ctx.compressOutput);
    QObject::connect(box, &QCheckBox::clicked, page, [&ctx](bool checked) { ctx.compressOutput = checked; });
    return box;
}

}  // namespace

// Opens where the last save went.
QString AskSaveFolder(QWidget* owner) {
    return QFileDialog::getExistingDirectory(owner, QStringLiteral("Please choose location to save data"),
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
    compress_ = CompressBox(ctx, this);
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
    connect(path_, &QLineEdit::textChanged, this, &LocalDrivePage::pathChanged);
    connect(browse_, &QPushButton::clicked, this, [this, chooseFolder] {
        const QString folder = chooseFolder(this);
        if (!folder.isEmpty()) path_->setText(folder);
    });
}

BurnPage::BurnPage(RecoveryContext& ctx, const MessageBoxRunner& boxes, QWidget* parent)
    : QWidget(parent), ctx_(ctx), boxes_(boxes) {
    // No burning kit is linked in yet: the page says so, the list stays
    // empty and the page cannot be confirmed.
    auto* notYet = new QLabel(QString::fromUtf8(kBurnUnavailableText), this);
    notYet->setWordWrap(true);
    auto* deviceLabel = new QLabel(QStringLiteral("&CD/DVD Burning Devices"), this);
    devices_ = new QComboBox(this);
    deviceLabel->setBuddy(devices_);
    auto* cacheLabel = new QLabel(QStringLiteral("Select drive to save temporary cache"), this);
    cache_ = new QComboBox(this);
    cacheLabel->setBuddy(cache_);
    for (const CacheLocation& location : ListCacheLocations(ctx.guardedSource()))
        cache_->addItem(QString::fromStdString(CacheLocationText(location)),
                        QString::fromStdString(location.mountPoint));
    if (cache_->count() > 0) ctx.cacheDrive = cache_->itemData(0).toString().toStdString();
    exclusions_ = new ExclusionControls(ctx, ExclusionPage::Burn, boxes, this);
    compress_ = CompressBox(ctx, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notYet);
    layout->addSpacing(8);
    layout->addWidget(deviceLabel);
    layout->addWidget(devices_);
    layout->addWidget(cacheLabel);
    layout->addWidget(cache_);
    layout->addSpacing(12);
    layout->addWidget(exclusions_);
    layout->addStretch();
    layout->addWidget(compress_);
    connect(cache_, &QComboBox::activated, this, &BurnPage::cacheChosen);
}

void BurnPage::cacheChosen(int index) {
    const std::string mountPoint = cache_->itemData(index).toString().toStdString();
    ctx_.cacheDrive = mountPoint;
    // A warning only: the choice stands.
    if (CheckCacheSpace(mountPoint, ctx_.tickedBytes) == CacheSpace::Insufficient)
        boxes_(this, QString::fromUtf8(kInsufficientCacheText), QStringLiteral("Information"),
               Icon::Information, Buttons::Ok);
}

SavingSheet::SavingSheet(RecoveryContext& ctx, MessageBoxRunner boxes, FolderChooser chooseFolder,
                         QWidget* parent)
    : QDialog(parent), ctx_(ctx), boxes_(std::move(boxes)) {
    setWindowTitle(QStringLiteral("Saving Options"));
    tabs_ = new QTabWidget(this);
    local_ = new LocalDrivePage(ctx, boxes_, std::move(chooseFolder), tabs_);
    burn_ = new BurnPage(ctx, boxes_, tabs_);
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
    connect(tabs_, &QTabWidget::currentChanged, this, &SavingSheet::pageActivated);
    connect(local_, &LocalDrivePage::pathChanged, this, &SavingSheet::updateOk);
    connect(ok_, &QPushButton::clicked, this, &SavingSheet::confirm);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &SavingSheet::showHelp);
    resize(480, 420);
    pageActivated(kLocalPageIndex);
}

void SavingSheet::pageActivated(int index) {
    ctx_.burnMode = index != kLocalPageIndex;
    const QString path = local_->pathField()->text();
    if (!ctx_.burnMode && !path.isEmpty()) ctx_.destinationFolder = path.toStdString();
    updateOk();
}

void SavingSheet::updateOk() {
    ok_->setEnabled(ctx_.burnMode ? burn_->deviceList()->count() > 0
                                  : !local_->pathField()->text().isEmpty());
}

void SavingSheet::confirm() {
    const std::string target = ctx_.burnMode ? ctx_.cacheDrive : local_->pathField()->text().toStdString();
    // Refused here, before anything is made there: creating a folder on the
    // source is already a write to it.
    const std::string refusal = ctx_.burnMode ? CheckDestination(target, ctx_.guardedSource())
                                              : DestinationRefusal(target, ctx_.guardedSource());
    if (!refusal.empty()) {
        refuse(ctx_.burnMode ? target + ": " + refusal : refusal);
        return;
    }
    const char* disclaimer = ctx_.burnMode ? kBurnDisclaimerText : kLocalDisclaimerText;
    if (boxes_(this, QString::fromUtf8(disclaimer), QStringLiteral("Disclaimer"), Icon::Warning,
               Buttons::OkCancel) != Answer::Ok)
        return;  // back to the sheet
    if (!ctx_.burnMode) {
        // A folder typed that does not exist yet is made, as the command
        // line makes its --to.
        std::string folder, error;
        if (!MakeDestinationFolder(target, ctx_.guardedSource(), folder, error)) {
            refuse(error);
            return;
        }
        ctx_.destinationFolder = folder;
        SetLastDestinationFolder(QString::fromStdString(folder));
    }
    accept();
}

void SavingSheet::refuse(const std::string& reason) {
    boxes_(this, QString::fromStdString(reason), QStringLiteral("Error"), Icon::Error, Buttons::Ok);
}

void SavingSheet::showHelp() {
    if (ctx_.burnMode)
        ShowHelpTopic(nullptr, QLatin1String(kHelpBurn));
    else
        ShowHelpTopic(local_, QLatin1String(kHelpSaveData));
}

}  // namespace rekovo
