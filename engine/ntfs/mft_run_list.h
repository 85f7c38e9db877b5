#pragma once
// Locating the $MFT's own data, and MFT records through it.

#include <cstdint>
#include <optional>

#include "engine/ntfs/run_list.h"
#include "engine/volume_info.h"

namespace rekovo {

struct RecoveryContext;

// Builds ctx.mftRunList and ctx.mftRecordCount from record 0 of the $MFT, or
// of its mirror; true when a run list was built.
bool LoadMftRunList(RecoveryContext& ctx);

// Cuts the $MFT's runs to what a table can hold: a run that goes back over
// clusters an earlier run covered ends the list (a damaged list may repeat
// its runs), and the clusters are cut to the declared size of the stream
// (`declaredBytes`, 0 when unknown) and to the volume.
void BoundMftRunList(const VolumeInfo& v, uint64_t declaredBytes, RunList& runs);

// LBA of the first sector of MFT record `recordNumber`, counted through the
// $MFT's runs as one stream; none when no run covers it.
std::optional<uint64_t> RecordSectorOf(const RecoveryContext& ctx, uint32_t recordNumber);

}  // namespace rekovo
