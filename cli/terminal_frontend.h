#pragma once
// The Frontend of the command line: boxes become lines on stderr, progress a
// bar on stderr when it is a terminal.

#include <cstdint>
#include <string>

#include "frontend/frontend.h"

namespace rekovo::cli {

// What askNewName answers: ask on a terminal (skip when stdin is not one),
// or skip or rename every collision.
enum class CollisionPolicy { Ask, Skip, Rename };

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

    // Ends the progress line, if one is shown.
    void finishProgress();
    void setCollisionPolicy(CollisionPolicy policy) { policy_ = policy; }

private:
    bool showProgress_;
    int lastPercent_ = -1;
    CollisionPolicy policy_ = CollisionPolicy::Ask;
};

}  // namespace rekovo::cli
