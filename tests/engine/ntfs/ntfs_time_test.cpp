/*
 * Checks the conversion of NTFS times, counted in 100 ns units, to 16-bit FAT dates, with one
 * table row per test.
 */
#include "engine/ntfs/ntfs_time.h"

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/ntfs_builders.h"

namespace rekovo {
namespace {

struct TimeCase {
    const char* name;
    uint64_t ntfsTime;
    uint16_t fatDate;
};

class NtfsTimes : public testing::TestWithParam<TimeCase> {};

TEST_P(NtfsTimes, BecomeFatDates) {
    EXPECT_EQ(NtfsTimeToFatDate(GetParam().ntfsTime), GetParam().fatDate);
}

constexpr uint64_t kDay = 864000000000;  // 100 ns units

// A FAT date holds year - 1980 in the top 7 bits, then month and day, so 2004-03-15 is 24, 3, 15,
// even in that day's last 100 ns. Seven bits end at 127, the year 2107; dates outside 1980 to 2107
// must give 0.
INSTANTIATE_TEST_SUITE_P(
    Times, NtfsTimes,
    testing::Values(
        TimeCase{"FirstFatDay", test::NtfsTime(1980, 1, 1), (0 << 9) | (1 << 5) | 1},
        TimeCase{"LateInTheDay", test::NtfsTime(2004, 3, 15) + kDay - 1, (24 << 9) | (3 << 5) | 15},
        TimeCase{"LeapDay", test::NtfsTime(2024, 2, 29), (44 << 9) | (2 << 5) | 29},
        TimeCase{"LastFatDay", test::NtfsTime(2107, 12, 31), (127 << 9) | (12 << 5) | 31},
        TimeCase{"Before1980", test::NtfsTime(1979, 12, 31), 0},
        TimeCase{"After2107", test::NtfsTime(2108, 1, 1), 0}, TimeCase{"Zero", 0, 0},
        TimeCase{"Largest", ~uint64_t{0}, 0}),
    test::CaseName());

}  // namespace
}  // namespace rekovo
