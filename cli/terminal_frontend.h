#pragma once
// The Frontend of the command line: boxes become lines on stderr, progress a
// line on stderr, redrawn in place, when stderr is a terminal. A Yes/No
// question is asked on a terminal and answered Yes off one, so that nothing
// is left out unasked.

#include <chrono>
#include <cstdint>
#include <string>

#include "frontend/frontend.h"

namespace rekovo {
struct RecoveryContext;
}

namespace rekovo::cli {

// What askNewName answers: ask on a terminal (skip when stdin is not one),
// or skip or rename every collision.
enum class CollisionPolicy { Ask, Skip, Rename };

// The operation whose progress is shown; it names the line and its counts.
enum class Phase { Scan, Search, Save, DeepScan };

// A Yes/No answer: read from stdin when it is a terminal (ended by a stop
// of the operation on ctx, when given), Yes otherwise.
Answer AskYesNo(const RecoveryContext* ctx);

class TerminalFrontend : public Frontend {
public:
    TerminalFrontend();
    ~TerminalFrontend() override;

    void progress(uint32_t done, uint32_t total) override;
    void saveTarget(uint32_t mode) override;
    Answer message(const std::string& text, const std::string& caption, Icon icon,
                   Buttons buttons) override;
    RenameAnswer askNewName(const std::string& conflictName, int errorCode) override;
    void status(const std::string& text) override;
    // Ends the progress line before the verb prints how the operation ended.
    void operationEnding(OperationOutcome) override { finishProgress(); }
    void saveReport(const SaveReport& report) override;

    // The progress that follows belongs to `phase` of the operation on ctx,
    // which the line reads its counts from.
    void beginPhase(Phase phase, const RecoveryContext& ctx);
    // Clears the progress line, if one is shown.
    void finishProgress();
    void setCollisionPolicy(CollisionPolicy policy) { policy_ = policy; }

private:
    std::string progressText(uint32_t done, uint32_t total) const;

    bool showProgress_;
    bool lineShown_ = false;
    Phase phase_ = Phase::Scan;
    const RecoveryContext* ctx_ = nullptr;
    std::chrono::steady_clock::time_point started_{};
    std::chrono::steady_clock::time_point lastDrawn_{};
    CollisionPolicy policy_ = CollisionPolicy::Ask;
};

}  // namespace rekovo::cli
