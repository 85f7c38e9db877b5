#pragma once
// The $MFT read as one stream of sectors over its runs. Records are numbered
// by their place in that stream, and a record may start in one run and end
// in the next (512-byte clusters with 1 KiB records, a fragmented $MFT).

#include <cstdint>
#include <optional>
#include <vector>

namespace rekovo {

struct RecoveryContext;

// Sectors in the stream: the runs of ctx.mftRunList in order, each cut to
// the volume.
uint64_t MftStreamSectors(const RecoveryContext& ctx);

// LBA of sector `streamSector` of the stream; none past its end.
std::optional<uint64_t> MftStreamLba(const RecoveryContext& ctx, uint64_t streamSector);

// The stream sector that `lba` holds; none when no run of the $MFT has it.
std::optional<uint64_t> MftStreamSectorOf(const RecoveryContext& ctx, uint64_t lba);

// Reads `sectors` sectors of the stream from `streamSector` into `buffer`,
// one read per run piece; sectors past the stream's end read as zeros. When
// `lbas` is given it receives the LBA of every sector read. Throws
// AbortException on an unrecoverable read.
void ReadMftSectors(RecoveryContext& ctx, uint64_t streamSector, uint8_t* buffer, uint64_t sectors,
                    std::vector<uint64_t>* lbas = nullptr);

// The same with plain reads (ReadRaw), safe on a worker thread: false, with
// the buffer's content unknown, when a read failed; the caller reads again
// with ReadMftSectors, which recovers what it can and tells the user.
bool ReadMftSectorsPlain(const RecoveryContext& ctx, uint64_t streamSector, uint8_t* buffer,
                         uint64_t sectors, std::vector<uint64_t>* lbas = nullptr);

}  // namespace rekovo
