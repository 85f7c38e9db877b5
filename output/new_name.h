#pragma once
// The rename question's rules, shared by every front end that asks it.

#include <string>

namespace rekovo {

// The name edit takes at most this many characters.
constexpr size_t kNewNameMaxChars = 40;

extern const char* const kRenameReasonText;    // "name already exists, ..."
extern const char* const kForbiddenCharsText;  // "A file extension cannot contain ..."

// True for the characters the name edit refuses at its end.
bool IsForbiddenNameEnd(char32_t c);

// The final name for a typed one: the extension of `conflictName` (after its
// last ".") is appended when it has one. Both UTF-8.
std::string CompleteNewName(const std::string& conflictName, const std::string& typed);

}  // namespace rekovo
