/*
 * Compares hex preview lines with expected ones put together from a fixed prefix and Fields.
 * Letters fills a buffer with A to Z over and over, and LettersFrom gives the same run as text
 * from a given index, so a line read from the wrong offset shows the wrong letters.
 */
#include "engine/preview/hex_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/extract/preview_extract.h"

namespace rekovo {
namespace {

// The 32 character fields of a line, separated by single spaces.
std::u16string Fields(const std::u16string& characters) {
    std::u16string text;
    for (size_t i = 0; i < kHexLineBytes; ++i) {
        if (i > 0) text += u' ';
        // Past the end of the characters a space fills the field, so the result is 32 + 31 = 63
        // units long for short lines too.
        text += i < characters.size() ? characters[i] : u' ';
    }
    return text;
}

std::vector<uint8_t> Letters(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>('A' + i % 26);
    return bytes;
}

std::u16string LettersFrom(size_t first, size_t count) {
    std::u16string text;
    for (size_t i = first; i < first + count; ++i) text += static_cast<char16_t>(u'A' + i % 26);
    return text;
}

TEST(HexLine, ThirtyTwoBytesMakeOneFullLine) {
    auto bytes = Letters(32);
    EXPECT_EQ(HexLineCount(bytes.size()), 1u);
    EXPECT_EQ(HexLine(bytes.data(), bytes.size(), 0),
              u"Line 00000000:    " + Fields(LettersFrom(0, 32)));
}

TEST(HexLine, FortyBytesEndWithEightCharactersAndSpaces) {
    auto bytes = Letters(40);
    EXPECT_EQ(HexLineCount(bytes.size()), 2u);
    std::u16string second = HexLine(bytes.data(), bytes.size(), 1);
    EXPECT_EQ(second, u"Line 00000001:    " + Fields(LettersFrom(32, 8)));
    // The prefix is 18 long: "Line ", eight digits, a colon and four spaces.
    EXPECT_EQ(second.size(), 18u + 32 + 31);
}

TEST(HexLine, LargestPreviewEndsAtLine983039) {
    std::vector<uint8_t> bytes(kPreviewLimit, 'z');
    // 983040 full lines of 32 bytes are 31457280 bytes.
    ASSERT_EQ(HexLineCount(bytes.size()), 983040u);
    EXPECT_EQ(HexLine(bytes.data(), bytes.size(), 983039),
              u"Line 00983039:    " + Fields(std::u16string(32, u'z')));
}

TEST(HexLine, LineNumbersCountLinesNotOffsets) {
    auto bytes = Letters(96);
    EXPECT_EQ(HexLine(bytes.data(), bytes.size(), 2).substr(0, 18), u"Line 00000002:    ");
    EXPECT_EQ(HexLine(bytes.data(), bytes.size(), 2).substr(18, 1), LettersFrom(64, 1));
}

TEST(HexLine, EmptyContentHasNoLines) {
    EXPECT_EQ(HexLineCount(0), 0u);
}

TEST(HexLine, ControlBytesShowAsSpacesAndOthersAsLatin1) {
    std::vector<uint8_t> bytes{0x00, 'A', 0x0A, 0x0D, 0x09, 0x7F, 0x85, 0xE9, 0x20, 0xFF};
    std::u16string line = HexLine(bytes.data(), bytes.size(), 0);
    EXPECT_EQ(line.find(u'\0'), std::u16string::npos);
    // 0x0A, 0x0D, 0x09, 0x7F and 0x85 give the five spaces after the A.
    EXPECT_EQ(line, u"Line 00000000:    " + Fields(u" A     \u00E9 \u00FF"));
}

}  // namespace
}  // namespace rekovo
