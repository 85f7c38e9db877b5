#pragma once
// Names are UTF-16 inside the engine and UTF-8 outside it.

#include <string>

namespace rekovo {

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
// The same, appended to `out`.
void AppendUtf8(std::string& out, const std::u16string& text);
// Invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace rekovo
