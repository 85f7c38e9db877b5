/*
 * Sums up a scan in a small window: it counts the files and folders in the item tree once, while
 * being built, and offers Back or Exit. Back ends the dialog as accepted and Exit as rejected, so
 * the result of exec() tells them apart.
 */
#include "shell/results_placeholder.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/context/recovery_context.h"
#include "engine/item_walk.h"
#include "shell/artwork.h"

namespace rekovo {
namespace {

struct ItemCounts {
    unsigned files = 0;
    unsigned folders = 0;
};

ItemCounts CountItems(const RecoveryContext& ctx) {
    ItemCounts counts;
    ForEachItem(static_cast<const ItemNode*>(ctx.rootItem), [&counts](const ItemNode* node, size_t) {
        // The conditional picks the counter itself, not a copy, so ++ changes the field: two files
        // and a folder give files 2, folders 1.
        ++(node->isFolder() ? counts.folders : counts.files);
        return true;
    });
    return counts;
}

}  // namespace

ResultsPlaceholder::ResultsPlaceholder(const RecoveryContext& ctx, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Vantrel Rekovo"));
    setWindowIcon(ArtworkIcon(QStringLiteral("rekovo.svg")));
    auto* banner = new QLabel(this);
    banner->setPixmap(ArtworkPixmap(QStringLiteral("banner.svg")));
    // Without this the label's minimum is the pixmap's width, and the window could not be made
    // narrower than the banner.
    banner->setMinimumWidth(1);
    const ItemCounts counts = CountItems(ctx);
    summary_ = new QLabel(QStringLiteral("Found on %1:\n\n%2 file(s) and %3 folder(s).")
                              .arg(QString::fromStdString(ctx.partitionName))
                              .arg(counts.files)
                              .arg(counts.folders),
                          this);
    summary_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* back = buttons->addButton(QStringLiteral("< &Back"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Exit"), QDialogButtonBox::RejectRole);
    back->setDefault(true);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->addWidget(summary_);
    body->addStretch();
    body->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    // No margins here, so the banner reaches the window's edges; body brings its own 16 pixels.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    layout->addLayout(body, 1);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Escape and the window's close button reject too, so they count as Exit.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(650, 300);
}

}  // namespace rekovo
