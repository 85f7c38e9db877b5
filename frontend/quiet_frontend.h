#pragma once
// A Frontend for work the user does not watch, such as a look at an image
// before it is chosen: it shows nothing and gives every question its plain
// answer (Ok or Yes; Skip for a name clash).

#include "frontend/frontend.h"

namespace rekovo {

class QuietFrontend : public Frontend {
public:
    void progress(uint32_t, uint32_t) override {}
    void saveTarget(uint32_t) override {}
    Answer message(const std::string&, const std::string&, Icon, Buttons buttons) override {
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    RenameAnswer askNewName(const std::string&, int) override { return {}; }
    void status(const std::string&) override {}
    void operationEnding(OperationOutcome) override {}
    void saveReport(const SaveReport&) override {}
};

}  // namespace rekovo
