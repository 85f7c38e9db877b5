/*
 * Starts the job's thread and joins it either in the event queued to the window or in the
 * destructor.
 */
#include "shell/worker.h"

#include <QMetaObject>
#include <QPointer>

namespace rekovo {

Worker::~Worker() {
    // Destroying a std::thread that is still joinable would call std::terminate.
    if (thread_.joinable()) thread_.join();
}

void Worker::start(QObject* window, std::function<void()> work, std::function<void()> finished) {
    thread_ = std::thread([this, window, work = std::move(work), finished = std::move(finished)] {
        work();
        QMetaObject::invokeMethod(
            window,
            [this, finished] {
                thread_.join();
                finished();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace rekovo
