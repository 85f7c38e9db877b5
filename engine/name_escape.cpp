/*
 * Writes found names with their unsafe characters as visible escapes, and reads listed paths back
 * into names. AppendEscaped does the writing for UTF-8 and UTF-16 output alike, copying plain
 * ASCII in runs and asking NeedsEscape about the rest. ParseListedPath is the reverse of
 * ListedPath, so a change to the escapes AppendEscape writes in listings needs its match in
 * ParseEscape. DisplayPath chains both directions to turn a listed path into one for the screen.
 */
#include "engine/name_escape.h"

#include <cstdio>

#include "engine/utf8.h"

namespace rekovo {
namespace {

bool NeedsEscape(char32_t c, NameEscaping how) {
    // Tested first, since a newline also counts as hidden below. Tab and carriage return are still
    // escaped in messages.
    if (c == '\n' && how == NameEscaping::Message) return false;
    if (IsHiddenCharacter(c) || IsSurrogate(c)) return true;
    return how == NameEscaping::Listed && (c == '\\' || c == '/');
}

template <class String>
void AppendEscape(String& out, char32_t c) {
    char hex[8];
    const char* text = c == '\t'   ? "\\t"
                       : c == '\n' ? "\\n"
                       : c == '\r' ? "\\r"
                       : c == '\\' ? "\\\\"
                                   : hex;
    if (text == hex)
        std::snprintf(hex, sizeof hex, c < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
    for (const char* at = text; *at; ++at)
        out.push_back(static_cast<typename String::value_type>(*at));
}

// Printable ASCII that `how` keeps as it is: the most of nearly every name.
bool IsPlainAscii(char16_t unit, NameEscaping how) {
    // May accept only what NeedsEscape would leave alone, as these units skip that test.
    if (unit < 0x20 || unit >= 0x7F) return false;
    return how != NameEscaping::Listed || (unit != u'\\' && unit != u'/');
}

template <class String>
void AppendEscaped(String& out, std::u16string_view name, NameEscaping how) {
    for (size_t i = 0; i < name.size(); ++i) {
        // A run of plain ASCII goes in whole, a unit a byte.
        size_t end = i;
        while (end < name.size() && IsPlainAscii(name[end], how)) ++end;
        if (end > i) {
            const size_t at = out.size();
            out.resize(at + (end - i));
            for (size_t k = i; k < end; ++k)
                out[at + (k - i)] = static_cast<typename String::value_type>(name[k]);
            i = end;
            // A name that ends in plain ASCII is done here; CodePointAt would otherwise be asked
            // for a unit past the end.
            if (i == name.size()) break;
        }
        const char32_t c = CodePointAt(name, i);
        if (NeedsEscape(c, how))
            AppendEscape(out, c);
        else
            AppendCodePoint(out, c);
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of `digits` hex digits at listed[at], or -1.
long HexValue(const std::string& listed, size_t at, size_t digits) {
    // Keeps an escape cut off by the end of the text from being read beyond it.
    if (at + digits > listed.size()) return -1;
    long value = 0;
    for (size_t k = 0; k < digits; ++k) {
        const int digit = HexDigit(listed[at + k]);
        if (digit < 0) return -1;
        // "1b" goes 1, then 1 * 16 + 11 = 27.
        value = value * 16 + digit;
    }
    return value;
}

// The escape that starts with the backslash at listed[at]: its UTF-16 unit
// and its length in bytes, 0 when the backslash starts none.
size_t ParseEscape(const std::string& listed, size_t at, char16_t& unit) {
    if (at + 1 >= listed.size()) return 0;
    switch (listed[at + 1]) {
        case 't':
            unit = u'\t';
            return 2;
        case 'n':
            unit = u'\n';
            return 2;
        case 'r':
            unit = u'\r';
            return 2;
        case '\\':
            unit = u'\\';
            return 2;
        case 'x': {
            const long value = HexValue(listed, at + 2, 2);
            // The writer uses \x below 0x80 only, so "\x80" is no escape and its backslash stays
            // as text.
            if (value < 0 || value >= 0x80) return 0;
            unit = static_cast<char16_t>(value);
            return 4;
        }
        case 'u': {
            const long value = HexValue(listed, at + 2, 4);
            if (value < 0) return 0;
            unit = static_cast<char16_t>(value);
            return 6;
        }
        default:
            return 0;
    }
}

}  // namespace

bool IsHiddenCharacter(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void AppendEscapedName(std::string& out, std::u16string_view name, NameEscaping how) {
    AppendEscaped(out, name, how);
}

void AppendEscapedName(std::u16string& out, std::u16string_view name, NameEscaping how) {
    AppendEscaped(out, name, how);
}

std::string EscapedName(std::u16string_view name, NameEscaping how) {
    std::string out;
    AppendEscaped(out, name, how);
    return out;
}

std::string EscapedText(const std::string& text, NameEscaping how) {
    return EscapedName(Utf8ToUtf16(text), how);
}

// Bytes between separators and escapes are converted as one stretch, so a UTF-8 sequence is never
// split. In a\x2fb/c the escape adds '/' to the name without ending it, and the real '/' at byte 6
// does end it: the names are "a/b" and "c".
std::vector<std::u16string> ParseListedPath(const std::string& listed) {
    std::vector<std::u16string> names;
    std::u16string name;
    size_t plain = 0;  // where the bytes not yet converted start
    auto takePlain = [&](size_t end) { name += Utf8ToUtf16(listed.substr(plain, end - plain)); };
    size_t i = 0;
    while (i < listed.size()) {
        char16_t unit = 0;
        if (listed[i] == '/') {
            takePlain(i);
            if (!name.empty()) names.push_back(name);
            name.clear();
            plain = ++i;
        } else if (size_t length = listed[i] == '\\' ? ParseEscape(listed, i, unit) : 0) {
            takePlain(i);
            name.push_back(unit);
            i += length;
            plain = i;
        } else {
            ++i;
        }
    }
    takePlain(listed.size());
    if (!name.empty()) names.push_back(name);
    return names;
}

// Parsing gives the same names back, except that an empty one is lost: it leaves two separators
// side by side, which ParseListedPath skips.
std::string ListedPath(const std::vector<std::u16string>& names) {
    std::string path;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) path += '/';
        AppendEscaped(path, names[i], NameEscaping::Listed);
    }
    return path;
}

// Splits before unescaping for display, so that a\x2fb shows as a/b. The result is for reading
// only: a slash inside a name now looks like a separator, and parsing it again could give other
// names.
std::string DisplayPath(const std::string& listed) {
    std::string path;
    const std::vector<std::u16string> names = ParseListedPath(listed);
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) path += '/';
        AppendEscaped(path, names[i], NameEscaping::Display);
    }
    return path;
}

}  // namespace rekovo
