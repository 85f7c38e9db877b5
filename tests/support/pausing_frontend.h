#pragma once
// A front end that pauses the running operation at its first progress
// report and says so, for tests of what a paused worker does.

#include <atomic>
#include <future>

#include "engine/context/operation.h"
#include "support/recording_frontend.h"

namespace rekovo {

class PausingFrontend : public RecordingFrontend {
public:
    explicit PausingFrontend(RecoveryContext& ctx) : ctx_(ctx) {}
    void progress(uint32_t, uint32_t) override {
        if (reports.fetch_add(1) == 0) {
            PauseOperation(ctx_);
            paused.set_value();
        }
    }
    std::atomic<int> reports{0};
    std::promise<void> paused;

private:
    RecoveryContext& ctx_;
};

}  // namespace rekovo
