#pragma once
// What writing one found file's content came to.

#include <cstdint>

namespace rekovo {

enum class ExtractResult {
    Written,         // the content was written, as far as it could be found
    Stopped,         // a stop was asked for before the end
    RecordUnusable,  // the file's record (or an extension record) failed its check
    RecordReused,    // known from a folder index only: its record now holds another file
};

// A writer that ran until its end or a stop.
inline ExtractResult ResultOfRun(uint32_t keepRunning) {
    return keepRunning != 0 ? ExtractResult::Written : ExtractResult::Stopped;
}

}  // namespace rekovo
