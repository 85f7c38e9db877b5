/*
 * Holds the texts and character rules of the rename question and builds the final name from what
 * was typed.
 */
#include "output/new_name.h"

namespace rekovo {

const char* const kRenameReasonText = "name already exists, please provide new name.";
const char* const kForbiddenCharsText =
    "A file extension cannot contain following characters:\n\\/ : * ? \" < > |";

bool IsForbiddenNameEnd(char32_t c) {
    switch (c) {
        case U' ':
        case U'"':
        case U'*':
        case U'/':
        case U':':
        case U'<':
        case U'>':
        case U'?':
        case U'\\':
        case U'|':
            return true;
        default:
            return false;
    }
}

std::string CompleteNewName(const std::string& conflictName, const std::string& typed) {
    size_t dot = conflictName.rfind('.');
    if (dot == std::string::npos) return typed;
    // The dot is part of what is appended: "new" for "a.tar.gz" gives "new.gz", and "new.gz" gives
    // "new.gz.gz".
    return typed + conflictName.substr(dot);
}

}  // namespace rekovo
