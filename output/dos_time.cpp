/*
 * Converts packed FAT dates to Unix seconds, and Unix seconds to a packed MS-DOS date and time,
 * working in UTC throughout.
 */
#include "output/dos_time.h"

namespace rekovo {
namespace {

bool IsLeapYear(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(unsigned year, unsigned month) {
    static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

DosDate DecodeDosDate(uint16_t date) {
    // Only splits the bits, without a check: 0x5A21 gives 1980 + 45 = 2025, month 1, day 1.
    return {1980u + (date >> 9), (date >> 5) & 0x0Fu, date & 0x1Fu};
}

bool DosDateExists(const DosDate& date) {
    // The month range is tested first because DaysInMonth reads days[month - 1], which month 0 or
    // 13 would take outside the table.
    return date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= DaysInMonth(date.year, date.month);
}

bool DosDateToUnixTime(uint16_t dosDate, int64_t& seconds) {
    const DosDate date = DecodeDosDate(dosDate);
    if (!DosDateExists(date)) return false;
    std::tm t{};
    t.tm_year = static_cast<int>(date.year) - 1900;
    t.tm_mon = static_cast<int>(date.month) - 1;
    t.tm_mday = static_cast<int>(date.day);
    seconds = static_cast<int64_t>(timegm(&t));
    return true;
}

uint32_t UnixTimeToDosDateTime(std::time_t seconds) {
    std::tm t{};
    gmtime_r(&seconds, &t);
    if (t.tm_year < 80) return (1u << 5 | 1u) << 16;
    uint32_t date = static_cast<uint32_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
    // Seconds are stored halved to fit five bits, so 59 becomes 29.
    uint32_t time = static_cast<uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    return date << 16 | time;
}

}  // namespace rekovo
