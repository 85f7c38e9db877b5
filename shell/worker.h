#pragma once
// The one worker thread of a progress window. The work's last act queues
// `finished` on the window's thread, which joins the thread before anything
// else happens there, so no window opens while the worker still runs.

#include <functional>
#include <thread>

#include <QObject>

namespace rekovo {

class Worker {
public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker();

    // Runs `work` on a new thread; then `finished` on `window`'s thread.
    void start(QObject* window, std::function<void()> work, std::function<void()> finished);
    bool running() const { return thread_.joinable(); }

private:
    std::thread thread_;
};

}  // namespace rekovo
