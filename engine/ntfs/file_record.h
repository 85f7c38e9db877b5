#pragma once
// The FILE record check with its update-sequence repair, and reading one
// checked record from the volume.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rekovo {

struct RecoveryContext;

// The update sequence protects the last two bytes of every 512 bytes of a
// record, whatever the device's sector size.
constexpr uint32_t kUpdateSequenceStride = 512;

// Puts back, at the end of each of the first `strides` 512-byte strides of
// `block`, the two bytes the update-sequence array at `usa` saved; false when
// a stride end does not carry the sequence number (a torn write) or the
// array lies outside the block. FILE records and INDX blocks share it.
bool ApplyUpdateSequence(std::span<uint8_t> block, size_t usa, size_t strides);

// Repairs the 512-byte block ends in place (also when it then rejects the
// record) and returns whether the record is sound enough for every later
// reader.
bool ValidateFileRecord(std::span<uint8_t> record);

// Reads one MFT record at `lba` into `record` (resized to the record size)
// and checks it. A record that starts in a run of the $MFT and runs past its
// end goes on at the next run. Throws AbortException on an unrecoverable
// read.
bool ReadFileRecord(RecoveryContext& ctx, uint64_t lba, std::vector<uint8_t>& record);

}  // namespace rekovo
