#pragma once
// FAT dates of found items as output times. No time-zone shift anywhere: a
// date means 00:00:00 of that day in UTC.

#include <cstdint>
#include <ctime>

namespace rekovo {

// A FAT date's fields as stored: bits 15-9 the year - 1980, 8-5 the month,
// 4-0 the day.
struct DosDate {
    unsigned year = 1980;
    unsigned month = 0;
    unsigned day = 0;
};
DosDate DecodeDosDate(uint16_t date);
// False for 0 or a date that does not exist (month 13, 30 February, ...).
bool DosDateExists(const DosDate& date);

// Seconds since 1970 at 00:00:00 UTC of a FAT date; false for 0 or a date
// that does not exist (month 13, 30 February, ...).
bool DosDateToUnixTime(uint16_t date, int64_t& seconds);

// MS-DOS date (high 16 bits) and time (low 16 bits) of a UTC time; times
// before 1980 give 1980-01-01 00:00:00.
uint32_t UnixTimeToDosDateTime(std::time_t seconds);

}  // namespace rekovo
