#pragma once
// Previewing one found file from the results list: the file is read on a
// worker while a small window offers Stop, then shown as a picture or as
// characters.

#include <QDialog>

#include <functional>

#include "engine/extract/preview_extract.h"

class QPushButton;

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// The window shown while a preview's file is read; Stop asks first, as the
// processing window does, then stops the reading as any operation is stopped.
class PreviewProgressDialog : public QDialog {
    Q_OBJECT
public:
    PreviewProgressDialog(RecoveryContext& ctx, const QString& name, QWidget* parent);

    // Runs `job` on a worker thread while the window is open.
    PreviewOutcome run(const std::function<PreviewOutcome()>& job);

    // The reading cannot be abandoned half-way: it ends by itself or by Stop.
    void reject() override {}

private:
    void askToStop();

    RecoveryContext& ctx_;
    QPushButton* stop_;
};

// Shows the preview of `node`: the picture view for a picture file, the
// character view otherwise. Returns the window opened (deleted when closed,
// so a caller that allows one preview at a time can watch its destroyed()
// signal), or nullptr when no window opened (too large, stopped, failed).
QWidget* ShowPreview(RecoveryContext& ctx, const ItemNode& node, QWidget* parent);

}  // namespace rekovo
