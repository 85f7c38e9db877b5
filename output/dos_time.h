#pragma once
// FAT dates of found items as output times. No time-zone shift anywhere: a
// date means 00:00:00 of that day in UTC.

#include <cstdint>
#include <ctime>

namespace rekovo {

// Seconds since 1970 at 00:00:00 UTC of a FAT date; false for 0 or a date
// that does not exist (month 13, 30 February, ...).
bool DosDateToUnixTime(uint16_t date, int64_t& seconds);

// MS-DOS date (high 16 bits) and time (low 16 bits) of a UTC time; times
// before 1980 give 1980-01-01 00:00:00.
uint32_t UnixTimeToDosDateTime(std::time_t seconds);

}  // namespace rekovo
