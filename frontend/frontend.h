#pragma once
// The engine's only way to reach a user. Every box, question, progress step
// and status line goes through here, called synchronously from the thread that
// runs the operation; the call returns when the front end has handled it.

#include <cstdint>
#include <string>

namespace rekovo {

struct SaveReport;

enum class Icon { None, Error, Information, Question, Warning };
enum class Buttons { Ok, YesNo, OkCancel };
enum class Answer { Ok, Yes, No, Cancel };

// How an operation (scan, search, save, extraction, burn) ended.
enum class OperationOutcome { Completed, Stopped, EndedByError };

// Outcome of the rename-on-collision dialog.
struct RenameAnswer {
    enum class Kind { Rename, Skip, SkipAll, RenameAll };
    Kind kind = Kind::Skip;
    std::string newName;  // for Rename: the final name, UTF-8
};

class Frontend {
public:
    virtual ~Frontend() = default;

    // Worker progress: amount done and the total in the same unit.
    virtual void progress(uint32_t done, uint32_t total) = 0;
    // The save engine starting: 0 = saving to a folder, 1 = staging for a burn.
    virtual void saveTarget(uint32_t mode) = 0;
    // A message box. Texts are UTF-8, exactly as the program words them.
    virtual Answer message(const std::string& text, const std::string& caption, Icon icon,
                           Buttons buttons) = 0;
    // The collision question for an output item that could not be created.
    virtual RenameAnswer askNewName(const std::string& conflictName, int errorCode) = 0;
    // A status line set by a worker.
    virtual void status(const std::string& text) = 0;
    // An operation has ended; called before its final box, so a window can
    // stop its clock and progress display first.
    virtual void operationEnding(OperationOutcome outcome) = 0;
    // Once at the end of every save, whatever its outcome, before its final
    // box: what was saved and what was not.
    virtual void saveReport(const SaveReport& report) = 0;
};

}  // namespace rekovo
