/*
 * Converts packed DOS dates to Unix time at midnight UTC, and Unix time back to a packed DOS date
 * and time.
 */
#include "output/dos_time.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace rekovo {
namespace {

// The date packs years since 1980 from bit 9, the month from bit 5 and the day below it. February
// 29 converts in year 24 but not in year 23, which is no leap year.
struct DateCase {
    const char* name;
    uint16_t date;
    bool converts;
    int64_t seconds;
};

class DosDates : public testing::TestWithParam<DateCase> {};

TEST_P(DosDates, MidnightUtc) {
    int64_t seconds = -1;
    EXPECT_EQ(DosDateToUnixTime(GetParam().date, seconds), GetParam().converts);
    if (GetParam().converts) {
        EXPECT_EQ(seconds, GetParam().seconds);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosDates,
    testing::Values(DateCase{"Zero", 0, false, 0},
                    DateCase{"Valid", (24 << 9) | (5 << 5) | 17, true, 1084752000},
                    DateCase{"LeapDay", (24 << 9) | (2 << 5) | 29, true, 1078012800},
                    DateCase{"NoLeapDay", (23 << 9) | (2 << 5) | 29, false, 0},
                    DateCase{"Month13", (24 << 9) | (13 << 5) | 1, false, 0},
                    DateCase{"Day0", (24 << 9) | (1 << 5), false, 0}),
    test::CaseName());

TEST(DosDates, DateAndTimeOfAUtcTime) {
    EXPECT_EQ(UnixTimeToDosDateTime(1084752000), uint32_t((24 << 9) | (5 << 5) | 17) << 16);
    // 3600 + 62 seconds after midnight is 01:01:02. The low half holds the hour from bit 11, the
    // minute from bit 5 and the seconds halved, so 2 is stored as 1.
    EXPECT_EQ(UnixTimeToDosDateTime(1084752000 + 3600 + 62) & 0xFFFF,
              uint32_t(1 << 11 | 1 << 5 | 1));
}

}  // namespace
}  // namespace rekovo
