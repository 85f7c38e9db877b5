#include "results/preview_dialog.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "engine/name_escape.h"
#include "engine/preview/image_file.h"
#include "engine/utf8.h"
#include "output/preview_picture.h"
#include "results/hex_view.h"
#include "results/image_view.h"
#include "shell/qt_frontend.h"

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

void ShowTooLarge(QtFrontend& frontend, QWidget* parent) {
    frontend.messageBoxRunner()(parent, QStringLiteral("File size too large to preview"),
                                QStringLiteral("Error"), Icon::Error, Buttons::Ok);
}

// Runs `job` in the operation window over `parent`; its outcome.
PreviewOutcome ReadForPreview(RecoveryContext& ctx, QtFrontend& frontend, const QString& name,
                              QWidget* parent, std::function<PreviewOutcome()> job) {
    PreviewOutcome outcome = PreviewOutcome::Failed;
    OperationWindow window(ctx, frontend, PreviewReading(name, std::move(job), outcome),
                           WallClockSeconds, parent);
    window.run();
    return outcome;
}

QWidget* ShowPicture(RecoveryContext& ctx, QtFrontend& frontend, const ItemNode& node,
                     const QString& name, QWidget* parent) {
    PreviewPicture picture;
    ReadForPreview(ctx, frontend, name, parent, [&] {
        picture = ExtractPreviewPicture(ctx, node, PreviewFolderBase());
        return picture.outcome;
    });
    if (picture.outcome == PreviewOutcome::TooLarge) ShowTooLarge(frontend, parent);
    if (picture.outcome != PreviewOutcome::Ready) return nullptr;
    auto* view = new ImageView(name, parent);
    ShowCentred(view, parent);
    view->load(QString::fromStdString(picture.path));
    RemovePreviewPicture(picture);
    return view;
}

QWidget* ShowCharacters(RecoveryContext& ctx, QtFrontend& frontend, const ItemNode& node,
                        const QString& name, QWidget* parent) {
    HexPreview preview;
    ReadForPreview(ctx, frontend, name, parent, [&] {
        preview = PrepareHexPreview(ctx, node);
        return preview.outcome;
    });
    if (preview.outcome == PreviewOutcome::TooLarge) ShowTooLarge(frontend, parent);
    if (preview.outcome != PreviewOutcome::Ready) return nullptr;
    auto* view = new HexView(std::move(preview.bytes), parent);
    view->setWindowTitle(name);
    ShowCentred(view, parent);
    return view;
}

OperationOutcome OutcomeOfPreview(PreviewOutcome outcome) {
    switch (outcome) {
        case PreviewOutcome::Ready:
            return OperationOutcome::Completed;
        case PreviewOutcome::Stopped:
            return OperationOutcome::Stopped;
        case PreviewOutcome::TooLarge:
        case PreviewOutcome::Failed:
            break;
    }
    return OperationOutcome::EndedByError;
}

}  // namespace

OperationDescription PreviewReading(const QString& name, std::function<PreviewOutcome()> job,
                                    PreviewOutcome& outcome) {
    OperationDescription reading;
    reading.look = OperationLook::Small;
    reading.size = QSize(360, 0);
    reading.status = name;
    reading.stopWord = QStringLiteral("previewing");
    reading.busyBar = true;
    reading.quietMilliseconds = kQuietMilliseconds;
    reading.work = [job = std::move(job), &outcome] {
        outcome = job();
        return OutcomeOfPreview(outcome);
    };
    return reading;
}

QWidget* ShowPreview(RecoveryContext& ctx, QtFrontend& frontend, const ItemNode& node,
                     QWidget* parent) {
    if (node.isFolder()) return nullptr;
    if (!FitsPreview(node)) {
        ShowTooLarge(frontend, parent);
        return nullptr;
    }
    const QString title = QString::fromStdString(EscapedName(node.name, NameEscaping::Display));
    if (IsImageFile(Utf16ToUtf8(node.name), PictureSuffixes()))
        return ShowPicture(ctx, frontend, node, title, parent);
    return ShowCharacters(ctx, frontend, node, title, parent);
}

}  // namespace rekovo
