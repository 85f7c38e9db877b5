/*
 * Stands in for the user interface by appending the arguments of each call to a public container
 * that a test inspects afterwards. The two calls that need a reply take it from a queue the test
 * fills beforehand, and fall back to a fixed reply once it is empty. Nothing here locks, so a test
 * must not read the containers while another thread may still be making calls.
 */
#pragma once
// A Frontend that records every call, for tests.

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "frontend/frontend.h"
#include "output/save_report.h"

namespace rekovo {

class RecordingFrontend : public Frontend {
public:
    struct Message {
        std::string text;
        std::string caption;
        Icon icon;
        Buttons buttons;
    };

    std::vector<std::pair<uint32_t, uint32_t>> progressCalls;
    std::vector<uint32_t> saveTargets;
    std::vector<Message> messages;
    std::vector<std::pair<std::string, int>> renameQuestions;
    std::vector<std::string> statusLines;
    struct Ending {
        OperationOutcome outcome;
        size_t messagesBefore;  // boxes shown before the operation ended
    };
    std::vector<Ending> endings;
    std::vector<SaveReport> saveReports;

    // Answers handed out in order; when they run out, message() answers Ok/Yes
    // and askNewName() answers Skip.
    std::deque<Answer> messageAnswers;
    std::deque<RenameAnswer> renameAnswers;

    void progress(uint32_t done, uint32_t total) override {
        progressCalls.emplace_back(done, total);
    }
    void saveTarget(uint32_t mode) override { saveTargets.push_back(mode); }
    Answer message(const std::string& text, const std::string& caption, Icon icon,
                   Buttons buttons) override {
        messages.push_back({text, caption, icon, buttons});
        // A queued answer is returned whatever buttons the box offers, so the queue must follow
        // the order of the boxes.
        if (!messageAnswers.empty()) {
            Answer answer = messageAnswers.front();
            messageAnswers.pop_front();
            return answer;
        }
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    RenameAnswer askNewName(const std::string& conflictName, int errorCode) override {
        renameQuestions.emplace_back(conflictName, errorCode);
        if (!renameAnswers.empty()) {
            RenameAnswer answer = renameAnswers.front();
            renameAnswers.pop_front();
            return answer;
        }
        // The fallback is a value-initialised RenameAnswer, so it depends on that type's defaults.
        return {};
    }
    void status(const std::string& text) override { statusLines.push_back(text); }
    void operationEnding(OperationOutcome outcome) override {
        // Ties the ending to the message order: with two boxes recorded so far it stores 2, and
        // messages[2] onwards came later.
        endings.push_back({outcome, messages.size()});
    }
    void saveReport(const SaveReport& report) override { saveReports.push_back(report); }
};

}  // namespace rekovo
