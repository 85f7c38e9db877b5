#pragma once

#include <string>

namespace rekovo {

// Wildcard match of the find dialog: "?" any one character, "*" any run,
// with one restart point; after a "*" the pattern need only match up to its
// own end. With `fold`, characters compare with bit 0x20 set.
bool MatchesPattern(const std::u16string& pattern, const std::u16string& name, bool fold);

}  // namespace rekovo
