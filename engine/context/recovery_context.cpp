/*
 * Gives a new context a working front end and a real sleep, so engine code can call both without
 * checking for null. Either can be replaced afterwards.
 */
#include "engine/context/recovery_context.h"

#include <chrono>
#include <thread>

#include "frontend/frontend.h"

namespace rekovo {
namespace {

// Used until a front end sets its own: shows nothing, answers the default.
class SilentFrontend : public Frontend {
public:
    void progress(uint32_t, uint32_t) override {}
    void saveTarget(uint32_t) override {}
    Answer message(const std::string&, const std::string&, Icon, Buttons buttons) override {
        // A yes/no question is declined, so nothing that needs consent goes ahead unattended.
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
    RenameAnswer askNewName(const std::string&, int) override { return {}; }
    void status(const std::string&) override {}
    void operationEnding(OperationOutcome) override {}
    void saveReport(const SaveReport&) override {}
};

// It keeps no state, so all contexts can share this one.
SilentFrontend silentFrontend;

}  // namespace

RecoveryContext::RecoveryContext()
    : frontend(&silentFrontend), pause([](unsigned milliseconds) {
          std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      }) {}

RecoveryContext::~RecoveryContext() = default;

}  // namespace rekovo
