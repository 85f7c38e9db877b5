/*
 * Reduces an exFAT timestamp to a UTC date in FAT packing. The fields are range-checked, turned
 * into seconds since 1970, shifted by the UTC offset and converted back, so that a shift over
 * midnight carries into day, month and year.
 */
#include "engine/exfat/exfat_time.h"

namespace rekovo {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr uint8_t kOffsetValid = 0x80;

// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: April 1 gives (153 * 1 + 2) / 5 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days; 719468 moves day 0 from March 1 of year 0 to
    // 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// The signed quarter hours of bits 0-6.
int64_t OffsetQuarters(uint8_t utcOffset) {
    const int value = utcOffset & 0x7F;
    // Sign-extends seven bits: 0x7C is 124 - 128 = -4, an hour behind UTC.
    return value >= 0x40 ? value - 0x80 : value;
}

}  // namespace

uint16_t ExfatTimestampDate(uint32_t timestamp, uint8_t hundredths, uint8_t utcOffset) {
    const unsigned day = (timestamp >> 16) & 0x1F;
    const unsigned month = (timestamp >> 21) & 0x0F;
    const int64_t year = 1980 + (timestamp >> 25);
    const unsigned hour = (timestamp >> 11) & 0x1F;
    const unsigned minute = (timestamp >> 5) & 0x3F;
    const unsigned seconds = 2 * (timestamp & 0x1F);
    if (day == 0 || month == 0 || month > 12 || hour > 23 || minute > 59 || seconds > 59) return 0;
    int64_t at = DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 +
                 seconds + (hundredths <= 199 ? hundredths / 100 : 0);
    // Local time minus its offset is UTC: 00:30 on January 1 at +4 quarters becomes 23:30 on
    // December 31.
    if (utcOffset & kOffsetValid) at -= OffsetQuarters(utcOffset) * 15 * 60;
    const int64_t days = at >= 0 ? at / kSecondsPerDay : (at - kSecondsPerDay + 1) / kSecondsPerDay;
    int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    // The offset can push a date out of the seven-bit year, at either end: 1980-01-01 00:30 at +1
    // hour falls in 1979 and gives 0.
    if (y < 1980 || y > 1980 + 127) return 0;
    return static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d);
}

}  // namespace rekovo
