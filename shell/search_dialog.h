#pragma once
// "Lost partitions search": runs the search of the opened disk on a worker
// and ends when it has finished. It cannot be closed while the worker runs;
// "&Stop" ends the search after the current block.

#include <cstdint>

#include <QDialog>

#include "shell/qt_frontend.h"
#include "shell/worker.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace rekovo {

struct RecoveryContext;

class SearchDialog : public QDialog, public ProgressView {
    Q_OBJECT
public:
    SearchDialog(RecoveryContext& ctx, QtFrontend& frontend, uint8_t mediaCode,
                 QWidget* parent = nullptr);

    void showPercent(uint32_t percent) override;
    bool searching() const { return worker_.running(); }
    QProgressBar* bar() const { return bar_; }
    QLabel* percentLabel() const { return percent_; }
    QPushButton* stopButton() const { return stop_; }

public slots:
    void reject() override;
    void stop();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void start();

    RecoveryContext& ctx_;
    QtFrontend& frontend_;
    QtFrontend::Attachment attachment_;
    uint8_t mediaCode_;
    Worker worker_;
    bool started_ = false;
    QLabel* done_;
    QProgressBar* bar_;
    QLabel* percent_;
    QPushButton* stop_;
};

}  // namespace rekovo
