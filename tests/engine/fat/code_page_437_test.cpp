/*
 * Checks Cp437ToUtf16 one byte at a time against the expected UTF-16 unit, at both ends of the
 * ASCII and high ranges and at a few bytes between.
 */
#include "engine/fat/code_page_437.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace rekovo {
namespace {

struct ByteCase {
    const char* name;
    uint8_t byte;
    char16_t unit;
};

class CodePage437 : public testing::TestWithParam<ByteCase> {};

TEST_P(CodePage437, MapsAByteToOneUnit) {
    EXPECT_EQ(Cp437ToUtf16(GetParam().byte), GetParam().unit);
}

// 0x7F stays the control character U+007F, not the house glyph that code page 437 shows for it.
INSTANTIATE_TEST_SUITE_P(
    Bytes, CodePage437,
    testing::Values(ByteCase{"AsciiStaysAscii", 'A', u'A'}, ByteCase{"LastAscii", 0x7F, u'\x7F'},
                    ByteCase{"FirstHighByte", 0x80, u'\u00C7'}, ByteCase{"AcuteE", 0x82, u'\u00E9'},
                    ByteCase{"Peseta", 0x9E, u'\u20A7'}, ByteCase{"LightShade", 0xB0, u'\u2591'},
                    ByteCase{"SharpS", 0xE1, u'\u00DF'}, ByteCase{"NoBreakSpace", 0xFF, u'\u00A0'}),
    test::CaseName());

}  // namespace
}  // namespace rekovo
