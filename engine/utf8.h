#pragma once
// Names are UTF-16 inside the engine and UTF-8 outside it.

#include <string>
#include <string_view>

namespace rekovo {

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// The same, appended to `out`.
void AppendUtf8(std::string& out, std::u16string_view text);
// The code point at text[i]; a surrogate pair is read whole (i is left on
// its second unit), a lone surrogate is given as it is.
char32_t CodePointAt(std::u16string_view text, size_t& i);
inline bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
// One code point appended as UTF-8, or as UTF-16.
void AppendCodePoint(std::string& out, char32_t c);
void AppendCodePoint(std::u16string& out, char32_t c);
// Invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace rekovo
