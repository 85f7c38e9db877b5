#pragma once
// Locating the $MFT's own data, and MFT records through it.

#include <cstdint>
#include <optional>

namespace rekovo {

struct RecoveryContext;

// Builds ctx.mftRunList and ctx.mftRecordCount from record 0 of the $MFT, or
// of its mirror; true when a run list was built.
bool LoadMftRunList(RecoveryContext& ctx);

// LBA of the first sector of MFT record `recordNumber`, counted through the
// $MFT's runs as one stream; none when no run covers it.
std::optional<uint64_t> RecordSectorOf(const RecoveryContext& ctx, uint32_t recordNumber);

}  // namespace rekovo
