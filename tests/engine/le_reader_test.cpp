/*
 * Checks bounded little-endian reads over a byte buffer, both by explicit offset and through a
 * cursor that moves forward. Most tests wrap the 16 counting bytes, so an expected value shows
 * which offsets were read and in what order. A read that does not fit yields zero and sets an
 * error in the reader, and that error stays for later reads. A sub-range starts with its parent's
 * error but afterwards fails on its own. Callers can therefore do a series of reads and ask
 * failed() once at the end.
 */
#include "engine/le_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/case_name.h"

namespace rekovo {
namespace {

// 00 01 02 ... 0F
std::array<uint8_t, 16> Counting() {
    // Each byte equals its own offset, so a wrong offset or byte order shows in the value: a
    // 16-bit read at 2 must give 0x0302, where big-endian order would give 0x0203.
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

TEST(LeReader, ReadsLittleEndianFieldsAtOffsets) {
    const auto bytes = Counting();
    LeReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.u8(1), 0x01u);
    EXPECT_EQ(r.u16(2), 0x0302u);
    EXPECT_EQ(r.u32(4), 0x07060504u);
    EXPECT_EQ(r.u64(8), 0x0F0E0D0C0B0A0908u);
    // An odd width is zero-extended: bytes 05 06 07 give 0x070605. A width of zero, on the next
    // line, gives 0 and is no error.
    EXPECT_EQ(r.read(5, 3), 0x070605u);
    EXPECT_EQ(r.read(5, 0), 0u);
    const uint8_t negative[] = {0xFE};
    EXPECT_EQ(LeReader(negative, 1).s8(0), -2);
    EXPECT_FALSE(r.failed());
}

TEST(LeReader, ReadsThatEndAtTheLastByteFit) {
    const auto bytes = Counting();
    LeReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.u8(15), 0x0Fu);
    EXPECT_EQ(r.u16(14), 0x0F0Eu);
    EXPECT_EQ(r.u64(8), 0x0F0E0D0C0B0A0908u);
    EXPECT_TRUE(r.equals(12, std::string("\x0C\x0D\x0E\x0F", 4)));
    // Offset 16 is one past the last byte, yet an empty range there still fits, since 16 + 0 does
    // not exceed the size.
    EXPECT_TRUE(r.bytes(16, 0).span().empty());
    EXPECT_FALSE(r.failed());
}

// One out-of-range access. The result is widened to uint64_t so that integers, a comparison's
// false and a sub-range's size can all be compared with 0. The reader comes in as const, so the
// error has to be recorded even by a const read.
struct PastTheEnd {
    const char* name;
    uint64_t (*read)(const LeReader&);
};

class ReadsPastTheEnd : public testing::TestWithParam<PastTheEnd> {};

TEST_P(ReadsPastTheEnd, YieldZeroAndFailTheReader) {
    const auto bytes = Counting();
    LeReader r(bytes.data(), bytes.size());
    EXPECT_EQ(GetParam().read(r), 0u);
    EXPECT_TRUE(r.failed());
}

// The fixed-width cases miss by a single byte: u32(13) needs bytes 13 to 16, and 16 is not there.
// HugeOffset guards the bounds arithmetic, because SIZE_MAX - 1 + 4 wraps to 2, which would look
// like a valid end. The nine-byte read lies inside the buffer and fails for its width, as the
// result holds eight bytes at most.
INSTANTIATE_TEST_SUITE_P(
    Fields, ReadsPastTheEnd,
    testing::Values(
        PastTheEnd{"U8AtTheEnd", [](const LeReader& r) -> uint64_t { return r.u8(16); }},
        PastTheEnd{"U16AcrossTheEnd", [](const LeReader& r) -> uint64_t { return r.u16(15); }},
        PastTheEnd{"U32AcrossTheEnd", [](const LeReader& r) -> uint64_t { return r.u32(13); }},
        PastTheEnd{"U64AcrossTheEnd", [](const LeReader& r) -> uint64_t { return r.u64(9); }},
        PastTheEnd{"HugeOffset", [](const LeReader& r) -> uint64_t { return r.u32(SIZE_MAX - 1); }},
        PastTheEnd{"ReadAcrossTheEnd", [](const LeReader& r) -> uint64_t { return r.read(14, 3); }},
        PastTheEnd{"ReadOfMoreThanEightBytes",
                   [](const LeReader& r) -> uint64_t { return r.read(0, 9); }},
        PastTheEnd{"CompareAcrossTheEnd",
                   [](const LeReader& r) -> uint64_t { return r.equals(14, "abc"); }},
        PastTheEnd{"SubRangeAcrossTheEnd",
                   [](const LeReader& r) -> uint64_t { return r.bytes(10, 7).size(); }}),
    test::CaseName());

TEST(LeReader, ErrorIsStickyAndLaterReadsYieldZero) {
    const auto bytes = Counting();
    LeReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.u32(14), 0u);
    EXPECT_EQ(r.u8(1), 0u);
    EXPECT_EQ(r.u16(2), 0u);
    // Byte 0 is zero, so this comparison would match on a healthy reader; false comes from the
    // earlier error.
    EXPECT_FALSE(r.equals(0, std::string(1, '\0')));
    EXPECT_EQ(r.bytes(0, 4).size(), 0u);
    // A sub-range taken from a failed reader is failed from the start, so the error is not lost by
    // handing on a part.
    EXPECT_TRUE(r.bytes(0, 4).failed());
    // The old text makes it visible that a failed utf16() clears its output instead of leaving
    // stale characters in it.
    std::u16string text = u"old";
    r.utf16(0, 2, text);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(r.failed());
    // fits() only asks.
    EXPECT_TRUE(r.fits(0, 16));
}

TEST(LeReader, FitsAsksWithoutFailing) {
    const auto bytes = Counting();
    LeReader r(bytes.data(), bytes.size());
    EXPECT_TRUE(r.fits(16, 0));
    EXPECT_FALSE(r.fits(16, 1));
    // Added up naively, SIZE_MAX + 2 wraps to 1 and would seem to fit. The next line has the same
    // sum with the huge value as the length.
    EXPECT_FALSE(r.fits(SIZE_MAX, 2));
    EXPECT_FALSE(r.fits(2, SIZE_MAX));
    EXPECT_FALSE(r.failed());
}

TEST(LeReader, SubRangeHasItsOwnOffsetsAndError) {
    const auto bytes = Counting();
    LeReader r(bytes.data(), bytes.size());
    LeReader sub = r.bytes(4, 4);
    EXPECT_EQ(sub.size(), 4u);
    EXPECT_EQ(sub.u8(0), 0x04u);
    EXPECT_EQ(sub.u32(0), 0x07060504u);
    // Bytes after the sub-range belong to the parent, not to it.
    EXPECT_EQ(sub.u8(4), 0u);
    EXPECT_TRUE(sub.failed());
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.u8(8), 0x08u);
    // Offsets add up through the nesting: 2 + 2 = 4, so the two bytes are 04 05.
    LeReader nested = r.bytes(2, 10).bytes(2, 2);
    EXPECT_EQ(nested.u16(0), 0x0504u);
}

TEST(LeReader, EqualsComparesBytes) {
    const uint8_t record[] = {'F', 'I', 'L', 'E', '0', 0};
    LeReader r(record, sizeof record);
    EXPECT_TRUE(r.equals(0, "FILE"));
    // A mismatch within bounds is an answer, not an error, so the reader must still be good at the
    // end.
    EXPECT_FALSE(r.equals(0, "BAAD"));
    EXPECT_TRUE(r.equals(1, "ILE0"));
    EXPECT_TRUE(r.equals(6, ""));
    EXPECT_FALSE(r.failed());
}

TEST(LeReader, CursorReadsInSequence) {
    const auto bytes = Counting();
    LeReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.nextU8(), 0x00u);
    EXPECT_EQ(r.nextU16(), 0x0201u);
    EXPECT_EQ(r.nextU8(), 0x03u);
    EXPECT_EQ(r.nextU32(), 0x07060504u);
    EXPECT_EQ(r.position(), 8u);
    LeReader tail = r.nextBytes(4);
    EXPECT_EQ(tail.u32(0), 0x0B0A0908u);
    EXPECT_EQ(r.position(), 12u);
    // Seeking back to 8 leaves exactly eight bytes for the 64-bit read, which ends at 16 and still
    // fits.
    r.seek(8);
    EXPECT_EQ(r.nextU64(), 0x0F0E0D0C0B0A0908u);
    EXPECT_FALSE(r.failed());
    // At the end, the next read fails, and so does every one after it.
    EXPECT_EQ(r.nextU8(), 0u);
    // Moving the cursor back to valid bytes does not clear the error.
    r.seek(0);
    EXPECT_EQ(r.nextU8(), 0u);
    EXPECT_TRUE(r.failed());
}

TEST(LeReader, CursorSkipDoesNotWrapAround) {
    const auto bytes = Counting();
    LeReader r(bytes.data(), bytes.size());
    r.skip(4);
    // 4 + SIZE_MAX would wrap to 3, a readable offset. The cursor stops at SIZE_MAX instead, so
    // the next read fails.
    r.skip(SIZE_MAX);
    EXPECT_EQ(r.position(), SIZE_MAX);
    EXPECT_EQ(r.nextU8(), 0u);
    EXPECT_TRUE(r.failed());
}

TEST(LeReader, Utf16TakesWhatFits) {
    // Five bytes are two whole units and half of a third.
    const uint8_t name[] = {'a', 0, 'b', 0, 'c'};
    LeReader r(name, sizeof name);
    std::u16string text;
    r.utf16(0, 2, text);
    EXPECT_EQ(text, u"ab");
    EXPECT_FALSE(r.failed());
    // The third unit would need bytes 4 and 5. The two whole units are still delivered, replacing
    // the previous text, and the error tells that something was left out.
    r.utf16(0, 3, text);
    EXPECT_EQ(text, u"ab");
    EXPECT_TRUE(r.failed());
}

TEST(LeReader, ReadsFromASpan) {
    const auto bytes = Counting();
    LeReader r{std::span<const uint8_t>(bytes)};
    EXPECT_EQ(r.size(), 16u);
    // The reader points at the caller's bytes and makes no copy, so the array has to outlive it.
    EXPECT_EQ(r.span().data(), bytes.data());
}

}  // namespace
}  // namespace rekovo
