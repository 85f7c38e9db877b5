#pragma once

#include <string>
#include <string_view>

namespace rekovo {

// Wildcard match of the find dialog: "?" any one character, "*" any run,
// with one restart point; after a "*" the pattern need only match up to its
// own end. With `fold`, characters compare with bit 0x20 set.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name, bool fold);

}  // namespace rekovo
