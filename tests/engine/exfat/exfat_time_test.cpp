/*
 * Checks that ExfatTimestampDate turns a packed local timestamp, its hundredths and its UTC offset
 * into a packed UTC date. The cases lie close to midnight, month and year ends, where the offset
 * changes the date, and include fields out of range, for which the date is 0.
 */
#include "engine/exfat/exfat_time.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace rekovo {
namespace {

// Packs without checking, so that bad values reach the code under test: month 13 still fits its
// four bits and hour 24 its five. Seconds are halved, so 58 is stored as 29.
constexpr uint32_t Stamp(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
    return ((y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11) | (mi << 5) | (s / 2);
}
// The same layout as the upper 16 bits of a stamp: 29 February 2024 is 44, 2 and 29, or 22621.
constexpr uint16_t Date(unsigned y, unsigned mo, unsigned d) {
    return static_cast<uint16_t>(((y - 1980) << 9) | (mo << 5) | d);
}
// Bit 7: valid; bits 0-6: quarter hours, signed.
constexpr uint8_t Offset(int quarters) { return static_cast<uint8_t>(0x80 | (quarters & 0x7F)); }

struct TimeCase {
    const char* name;
    uint32_t stamp;
    uint8_t hundredths;
    uint8_t offset;
    uint16_t date;
};

class ExfatTimes : public testing::TestWithParam<TimeCase> {};

TEST_P(ExfatTimes, BecomeUtcDates) {
    const TimeCase& c = GetParam();
    EXPECT_EQ(ExfatTimestampDate(c.stamp, c.hundredths, c.offset), c.date);
}

// Offsets count quarter hours: 8 is two hours east and -20 five hours west, stored as 0xEC. In
// BeforeNineteenEighty, 00:10 at one hour east is 23:10 on 31 December 1979, a year the packed
// date cannot hold, so the result is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExfatTimes,
    testing::Values(
        TimeCase{"NoOffsetIsTheLocalDate", Stamp(2023, 11, 14, 23, 30, 0), 0, 0, Date(2023, 11, 14)},
        TimeCase{"UtcOffsetZero", Stamp(2023, 11, 14, 23, 30, 0), 0, Offset(0), Date(2023, 11, 14)},
        // 00:30 at UTC+02:00 is 22:30 the day before.
        TimeCase{"EastOfUtcGoesBack", Stamp(2024, 3, 1, 0, 30, 0), 0, Offset(8), Date(2024, 2, 29)},
        // 20:00 at UTC-05:00 is 01:00 the next day, across a year's end.
        TimeCase{"WestOfUtcGoesOn", Stamp(2023, 12, 31, 20, 0, 0), 0, Offset(-20), Date(2024, 1, 1)},
        // Seconds are even: 1.99 s more never reach the next minute.
        TimeCase{"HundredthsStayInTheDay", Stamp(2022, 6, 30, 23, 59, 58), 199, 0, Date(2022, 6, 30)},
        TimeCase{"HundredthsOutOfRangeAreIgnored", Stamp(2022, 6, 30, 23, 59, 58), 250, 0, Date(2022, 6, 30)},
        TimeCase{"BeforeNineteenEighty", Stamp(1980, 1, 1, 0, 10, 0), 0, Offset(4), 0},
        TimeCase{"MonthZero", Stamp(2023, 0, 14, 1, 0, 0), 0, 0, 0},
        TimeCase{"MonthThirteen", Stamp(2023, 13, 14, 1, 0, 0), 0, 0, 0},
        TimeCase{"DayZero", Stamp(2023, 5, 0, 1, 0, 0), 0, 0, 0},
        TimeCase{"Hour24", Stamp(2023, 5, 3, 24, 0, 0), 0, 0, 0}),
    test::CaseName());

}  // namespace
}  // namespace rekovo
