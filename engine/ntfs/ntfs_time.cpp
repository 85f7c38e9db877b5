/*
 * Reduces the tick count to whole days, turns those into a calendar date and packs it into 16
 * bits.
 */
#include "engine/ntfs/ntfs_time.h"

#include <chrono>

namespace rekovo {

uint16_t NtfsTimeToFatDate(uint64_t ntfsTime) {
    using namespace std::chrono;
    constexpr uint64_t kTicksPerDay = 864000000000ull;
    constexpr int64_t kDaysFrom1601To1970 = 134774;
    constexpr uint64_t kDaysPastRange = 190000;  // beyond 2108: keeps the year arithmetic in range
    uint64_t daysSince1601 = ntfsTime / kTicksPerDay;
    if (daysSince1601 > kDaysPastRange) return 0;
    auto day = sys_days{days{static_cast<int64_t>(daysSince1601) - kDaysFrom1601To1970}};
    year_month_day date{day};
    int year = static_cast<int>(date.year());
    if (year < 1980 || year > 2107) return 0;
    // Year from bit 9, month from bit 5, day in the low five bits: 2024-03-15 gives 44, 3 and 15,
    // packed as 0x586F.
    return static_cast<uint16_t>(((year - 1980) << 9) | (unsigned{date.month()} << 5) |
                                 unsigned{date.day()});
}

}  // namespace rekovo
