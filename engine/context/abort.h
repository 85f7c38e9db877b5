#pragma once
// How an unrecoverable read or output failure ends the running operation.

#include <exception>
#include <string>

namespace rekovo {

struct RecoveryContext;

// Ends an operation after an unrecoverable read or output-write failure; the
// user has already been told. Caught at the top of a scan, save or preview.
class AbortException : public std::exception {
public:
    const char* what() const noexcept override { return "operation aborted"; }
};

// Shows `text` in an "Error" box, marks the running operation as ended by an
// error, then throws AbortException.
[[noreturn]] void ShowErrorAndAbort(RecoveryContext& ctx, const std::string& text);

}  // namespace rekovo
