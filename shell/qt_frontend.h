#pragma once
// The engine's Frontend for the windows. Workers call it from their own
// thread; each call runs on the GUI thread with a blocking queued call, so
// the worker waits as it would for a dialog, or directly when the caller is
// the GUI thread already (a blocking call to one's own thread would never
// return).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "frontend/frontend.h"

namespace rekovo {

// The window that shows the running operation's progress.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void showPercent(uint32_t percent) = 0;
    virtual void showStatus(const QString& text) { (void)text; }
    virtual void showSaveTarget(uint32_t mode) { (void)mode; }
    // The operation has ended: stop clocks and clips before its final box.
    virtual void showOperationEnding(OperationOutcome outcome) { (void)outcome; }
};

// Shows one message box; the answer of the button pressed.
using MessageBoxRunner = std::function<Answer(QWidget* owner, const QString& text,
                                              const QString& caption, Icon icon, Buttons buttons)>;

// A modal QMessageBox with that caption, icon and buttons.
Answer ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, Icon icon,
                      Buttons buttons);

class QtFrontend : public QObject, public Frontend {
    Q_OBJECT
public:
    QtFrontend();

    // While one lives, `owner` owns the boxes and `view` (may be null) shows
    // progress; the window before it takes over again when it ends. Made on
    // the GUI thread before the window's worker starts.
    class Attachment {
    public:
        Attachment(QtFrontend& frontend, QWidget* owner, ProgressView* view);
        ~Attachment();
        Attachment(const Attachment&) = delete;
        Attachment& operator=(const Attachment&) = delete;

    private:
        QtFrontend& frontend_;
        QPointer<QWidget> previousOwner_;
        ProgressView* previousView_;
    };
    // Tests answer the boxes themselves.
    void setMessageBoxRunner(MessageBoxRunner runner) { boxes_ = std::move(runner); }
    // Windows of the engine's flow (the saving sheet) show their boxes alike.
    const MessageBoxRunner& messageBoxRunner() const { return boxes_; }

    void progress(uint32_t done, uint32_t total) override;
    void saveTarget(uint32_t mode) override;
    Answer message(const std::string& text, const std::string& caption, Icon icon,
                   Buttons buttons) override;
    RenameAnswer askNewName(const std::string& conflictName, int errorCode) override;
    void status(const std::string& text) override;
    void operationEnding(OperationOutcome outcome) override;
    void saveReport(const SaveReport& report) override;

private:
    void onGuiThread(const std::function<void()>& call);

    QPointer<QWidget> owner_;
    ProgressView* view_ = nullptr;
    MessageBoxRunner boxes_ = ShowMessageBox;
    // Last percentage sent, on the worker's side: repeated ones are dropped
    // there, before they cost a blocking call.
    std::atomic<uint32_t> lastPercent_{0};
};

}  // namespace rekovo
