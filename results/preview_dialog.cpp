/*
 * Reads a found file on a worker thread and opens a window with its picture or its characters.
 * ShowPreview() rejects folders and files over the limit, then chooses by the name's suffix; both
 * ways hand their reading job to PreviewProgressDialog::run(), which returns only when the worker
 * has ended. Only then does the calling thread touch the result and build the view. The returned
 * view deletes itself when closed, so a caller must not keep the pointer beyond that.
 */
#include "results/preview_dialog.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "engine/name_escape.h"
#include "engine/preview/image_file.h"
#include "engine/utf8.h"
#include "output/preview_picture.h"
#include "results/hex_view.h"
#include "results/image_view.h"

namespace rekovo {
namespace {

// How long a preview may read before its window with Stop appears.
constexpr int kQuietMilliseconds = 300;

// The list comes from the installed Qt image plugins, so what counts as a picture depends on what
// can be decoded here.
std::vector<std::string> PictureSuffixes() {
    std::vector<std::string> suffixes;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        suffixes.push_back(format.toStdString());
    return suffixes;
}

// Shows `window` on top, centred over `parent` (or its screen). It is a
// window of its own but belongs to `parent`, so a modal results dialog does
// not block it.
void ShowCentred(QWidget* window, QWidget* parent) {
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowIcon(parent ? parent->windowIcon() : QIcon());
    QRect around = parent ? parent->window()->frameGeometry()
                          : QGuiApplication::primaryScreen()->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(around.center());
    window->move(frame.topLeft());
    window->show();
    window->raise();
    // Paints at once, without waiting for the event loop, so that the picture view's waiting text
    // is on screen before decoding blocks the thread.
    window->repaint();
}

void ShowTooLarge(QWidget* parent) {
    QMessageBox::critical(parent, QStringLiteral("Error"), QStringLiteral("File size too large to preview"));
}

QWidget* ShowPicture(RecoveryContext& ctx, const ItemNode& node, const QString& name, QWidget* parent) {
    PreviewPicture picture;
    PreviewProgressDialog progress(ctx, name, parent);
    // The worker writes `picture` by reference; reading it below is in order because run() has
    // waited for the thread.
    progress.run([&] {
        picture = ExtractPreviewPicture(ctx, node, PreviewFolderBase());
        return picture.outcome;
    });
    if (picture.outcome == PreviewOutcome::TooLarge) ShowTooLarge(parent);
    // Only an oversized file gets a message; a stopped or failed reading ends without one.
    if (picture.outcome != PreviewOutcome::Ready) return nullptr;
    auto* view = new ImageView(name, parent);
    ShowCentred(view, parent);
    view->load(QString::fromStdString(picture.path));
    // The file can go now, since load() has decoded it into memory. If decoding failed, the view
    // stays open with its failure text.
    RemovePreviewPicture(picture);
    return view;
}

QWidget* ShowCharacters(RecoveryContext& ctx, const ItemNode& node, const QString& name, QWidget* parent) {
    PreviewProgressDialog progress(ctx, name, parent);
    PreviewOutcome outcome = progress.run([&] { return PrepareHexPreview(ctx, node); });
    if (outcome == PreviewOutcome::TooLarge) ShowTooLarge(parent);
    if (outcome != PreviewOutcome::Ready) return nullptr;
    auto* view = new HexView(std::move(ctx.previewBuffer), parent);
    // The bytes have moved into the view; clearing puts the moved-from buffer in a known empty
    // state for the next preview.
    ctx.previewBuffer.clear();
    view->setWindowTitle(name);
    ShowCentred(view, parent);
    return view;
}

}  // namespace

PreviewProgressDialog::PreviewProgressDialog(RecoveryContext& ctx, const QString& name, QWidget* parent)
    : QDialog(parent), ctx_(ctx), stop_(new QPushButton(QStringLiteral("&Stop"))) {
    setWindowTitle(QStringLiteral("Vantrel Rekovo"));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setMinimumWidth(360);
    auto* label = new QLabel(name);
    auto* bar = new QProgressBar;
    // An empty range makes the bar show activity without a percentage.
    bar->setRange(0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(stop_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addLayout(buttons);
    connect(stop_, &QPushButton::clicked, this, &PreviewProgressDialog::askToStop);
}

// Reading goes on while the question is open. After a Yes the window stays until the worker ends,
// and the disabled button prevents a second request.
void PreviewProgressDialog::askToStop() {
    auto answer = QMessageBox::question(this, QStringLiteral("Confirm"),
                                        QStringLiteral("Do you want to stop the previewing process?"),
                                        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    stop_->setEnabled(false);
    StopOperation(ctx_);
}

// Waits in two stages: first a short event loop without the window, then the dialog's own loop if
// the job is still running. The outcome starts as Failed and is replaced by whatever the job
// returns.
PreviewOutcome PreviewProgressDialog::run(const std::function<PreviewOutcome()>& job) {
    PreviewOutcome outcome = PreviewOutcome::Failed;
    bool done = false;
    QEventLoop shortWait;
    QThread* worker = QThread::create([&] { outcome = job(); });
    // With this dialog as the receiver, the function runs on the dialog's thread, not the
    // worker's, so `done` needs no lock. It ends whichever of the two loops is running.
    connect(worker, &QThread::finished, this, [&] {
        done = true;
        shortWait.quit();
        accept();
    });
    // Most previews are read at once: the window (and its Stop) appears only
    // for a slow one, and until then the user's clicks wait.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    worker->start();
    QTimer::singleShot(kQuietMilliseconds, &shortWait, &QEventLoop::quit);
    shortWait.exec(QEventLoop::ExcludeUserInputEvents);
    QGuiApplication::restoreOverrideCursor();
    // The finish can only be delivered inside an event loop, so it cannot slip in between this
    // test and exec().
    if (!done) exec();
    // The finished signal comes slightly before the thread has really ended, and a running QThread
    // must not be deleted.
    worker->wait();
    delete worker;
    return outcome;
}

QWidget* ShowPreview(RecoveryContext& ctx, const ItemNode& node, QWidget* parent) {
    if (node.isFolder()) return nullptr;
    if (!FitsPreview(node)) {
        ShowTooLarge(parent);
        return nullptr;
    }
    const QString title = QString::fromStdString(EscapedName(node.name, NameEscaping::Display));
    // The suffix is taken from the real name; the escaped one is only for display.
    if (IsImageFile(Utf16ToUtf8(node.name), PictureSuffixes()))
        return ShowPicture(ctx, node, title, parent);
    return ShowCharacters(ctx, node, title, parent);
}

}  // namespace rekovo
