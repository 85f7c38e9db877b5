#pragma once
// The FILE record check with its update-sequence repair, and reading one
// checked record from the volume.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rekovo {

struct RecoveryContext;

// Repairs the sector ends in place (also when it then rejects the record) and
// returns whether the record is sound enough for every later reader.
bool ValidateFileRecord(uint8_t* record, size_t size, uint32_t bytesPerSector);

// Reads one MFT record at `lba` into `record` (resized to the record size)
// and checks it. Throws AbortException on an unrecoverable read.
bool ReadFileRecord(RecoveryContext& ctx, uint64_t lba, std::vector<uint8_t>& record);

}  // namespace rekovo
