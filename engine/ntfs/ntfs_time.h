#pragma once
// NTFS times (100 ns since 1601, UTC) as FAT dates.

#include <cstdint>

namespace rekovo {

// The date part in the FAT format, no local-time conversion; 0 for a date
// the format cannot hold (before 1980 or after 2107).
uint16_t NtfsTimeToFatDate(uint64_t ntfsTime);

}  // namespace rekovo
