#pragma once
// Previewing one found file from the results list: the file is read in an
// operation window, which shows (with Stop) only when the reading is slow,
// then shown as a picture or as characters.

#include <functional>

#include <QString>

#include "engine/extract/preview_extract.h"
#include "shell/operation_window.h"

class QWidget;

namespace rekovo {

struct RecoveryContext;
struct ItemNode;
class QtFrontend;

// The reading of the file `name` for its preview, as the operation window
// runs it: `job` on the worker, its outcome left in `outcome`. Stop asks
// first, then stops the reading as any operation is stopped.
OperationDescription PreviewReading(const QString& name, std::function<PreviewOutcome()> job,
                                    PreviewOutcome& outcome);

// Shows the preview of `node`: the picture view for a picture file, the
// character view otherwise. Returns the window opened (deleted when closed,
// so a caller that allows one preview at a time can watch its destroyed()
// signal), or nullptr when no window opened (too large, stopped, failed).
QWidget* ShowPreview(RecoveryContext& ctx, QtFrontend& frontend, const ItemNode& node,
                     QWidget* parent);

}  // namespace rekovo
