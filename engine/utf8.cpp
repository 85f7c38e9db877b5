/*
 * Converts text between UTF-16 and UTF-8. Apart from ASCII runs, which AppendUtf8 copies directly,
 * each code point is decoded, swapped for U+FFFD if rejected, and passed to the AppendCodePoint
 * overload for the output. Those overloads encode without checking, so the decoding side has to
 * filter first. Malformed input is not reported to the caller; conversion simply goes on after it.
 */
#include "engine/utf8.h"

namespace rekovo {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

void AppendCodePoint(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendCodePoint(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // Leaves 20 bits, ten for each unit: U+1F600 becomes 0xF600, giving D83D and DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    }
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    AppendUtf8(out, text);
    return out;
}

char32_t CodePointAt(std::u16string_view text, size_t& i) {
    const char32_t c = text[i];
    // The size test comes before text[i + 1] is read, and i moves only for a complete pair. D83D
    // DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
        return 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    return c;
}

void AppendUtf8(std::string& out, std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Names are mostly ASCII: copy such a run in one go.
        size_t run = i;
        while (run < text.size() && text[run] < 0x80) ++run;
        if (run > i) {
            size_t start = out.size();
            out.resize(start + (run - i));
            for (size_t k = i; k < run; ++k) out[start + k - i] = static_cast<char>(text[k]);
            // The loop's own ++i then lands on the first unit after the run.
            i = run - 1;
            continue;
        }
        const char32_t c = CodePointAt(text, i);
        AppendCodePoint(out, IsSurrogate(c) ? kReplacement : c);
    }
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the length; 0 marks a continuation byte or F8 and above,
        // which cannot start a character.
        size_t length = byte < 0x80         ? 1
                        : (byte >> 5) == 6  ? 2
                        : (byte >> 4) == 14 ? 3
                        : (byte >> 3) == 30 ? 4
                                            : 0;
        if (length == 0 || i + length > text.size()) {
            AppendCodePoint(out, kReplacement);
            // Skipping one byte keeps good text after a broken start: E2 41 gives U+FFFD, then
            // "A".
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload, 0x0F for length 3: E2 82 AC gives 2, then 0x82,
        // then U+20AC.
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            AppendCodePoint(out, kReplacement);
            ++i;
            continue;
        }
        AppendCodePoint(out, c);
        i += length;
    }
    return out;
}

}  // namespace rekovo
