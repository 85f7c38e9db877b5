#pragma once
// The only way the engine touches the disk being recovered: whole sectors at
// 64-bit sector numbers, with unreadable sectors either tolerated (read as
// zeros) or turned into an orderly abort of the running operation.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/context/abort.h"

namespace rekovo {

struct RecoveryContext;

extern const char* const kOpenFailedText;

// Opens ctx.partitionName read-only into ctx.deviceHandle. On failure shows
// the "Failed to open drive." box and returns false.
bool OpenDevice(RecoveryContext& ctx);

// One positioned read, no retry, no message. Returns 0 or an errno value.
// Changes nothing in the context, so worker threads may read side by side.
int ReadRaw(const RecoveryContext& ctx, void* buffer, size_t byteCount, uint64_t lba);

// Tells the device which ranges a batch of reads will read soon (read-ahead
// hints: nothing is read into memory, no error is told), unless the first
// range is already in the system's cache: a volume read before is cached
// whole, and announcing it again would cost a call per range for nothing.
class ReadHints {
public:
    explicit ReadHints(const RecoveryContext& ctx) : ctx_(ctx) {}
    void willRead(size_t byteCount, uint64_t lba);

private:
    const RecoveryContext& ctx_;
    std::optional<bool> needed_;  // unknown until the first range
};

// Reads with recovery: 1 when the whole range was read, 0 when a stop was
// requested during the sector-by-sector fallback. Sectors that could not be
// read (tolerated errors, past the end of the device, after a stop) come back
// as zeros, so callers need not clear the buffer; they are listed in
// ctx.lastReadGaps. Throws AbortException on
// any other error, after showing the system's text in an "Error" box.
int ReadSectors(RecoveryContext& ctx, void* buffer, size_t byteCount, uint64_t lba);

// Bytes in [begin, begin + count) of the last ReadSectors buffer that could
// not be read (ctx.lastReadGaps).
uint64_t UnreadableBytesIn(const RecoveryContext& ctx, size_t begin, size_t count);

// The whole sectors of `sectorBytes` the opened device holds from `lba` on;
// nullopt when its size is not known. A count read from a damaged boot
// sector is cut at this, so it cannot drive a loop or a map past the disk.
std::optional<uint64_t> DeviceSectorsFrom(const RecoveryContext& ctx, uint64_t lba,
                                          uint32_t sectorBytes);

void CloseDevice(RecoveryContext& ctx);

// The raw-disk driver query. Linux reads block devices directly: always yes.
bool IsDriverInstalled();

// How a read error is treated.
enum class ReadErrorClass { Tolerated, Busy, Fatal };
ReadErrorClass ClassifyReadError(int error);

}  // namespace rekovo
