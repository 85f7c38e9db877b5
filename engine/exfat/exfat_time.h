#pragma once
// exFAT timestamps, reduced to the 16-bit FAT date the tree keeps.
//
// A timestamp is local time in FAT's packing: bits 0-4 seconds / 2, 5-10
// minute, 11-15 hour, 16-20 day, 21-24 month, 25-31 year - 1980. A byte of
// hundredths (0 to 199) adds to the seconds, and a UTC-offset byte (bit 7:
// valid; bits 0-6: signed quarter hours) says where the local time was.

#include <cstdint>

namespace rekovo {

// The UTC date of a timestamp (the local date when no offset is recorded),
// as bits 15-9 year - 1980, 8-5 month, 4-0 day; 0 for a timestamp that is no
// date or falls before 1980.
uint16_t ExfatTimestampDate(uint32_t timestamp, uint8_t hundredths, uint8_t utcOffset);

}  // namespace rekovo
