#pragma once
// The compressed walk: each file's bytes go from the source straight into
// an entry of the current archive; the staging folder holds only empty
// files and folders that keep the names taken, for the collision rules.
// Archives are split into parts at ctx.archiveLimit.

#include <cstdint>
#include <string>

#include "output/output_item.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;
struct SaveReport;

// Closes the current archive (if any); one that could not be completed is
// named in `report`, its entries being unreadable without the central
// directory.
void CloseArchive(RecoveryContext& ctx, const std::string& baseName, SaveReport& report);

// Closes the current archive as CloseArchive does and opens the next: base +
// ".partN" (N from archiveNumber, which counts on) when the selection reaches
// the limit, then ".zip". Returns 1 opened, 0 failed (no archive then).
int OpenNextArchive(RecoveryContext& ctx, const std::string& baseName, SaveReport& report);

// The file name OpenNextArchive gave the current archive.
std::string CurrentArchiveName(const RecoveryContext& ctx, const std::string& baseName);

// CreateOutputItem that also adds a folder entry for every attempt to
// create a folder, a colliding one included. `stagingLength` is the length
// of the staging folder's path; `savedSize` tells the sizes of the staged
// files already archived (they are left empty to keep their names taken).
// A folder whose entry cannot be added (its path too long for the format,
// or no archive) is NotSaved.
CreateResult CreateOutputItemZip(RecoveryContext& ctx, const ItemNode& item, size_t stagingLength,
                                 const SavedSizeLookup& savedSize = nullptr);

// The compressed walk over the ticked children of `folder`. The cursor is
// in the staging folder, whose path is ctx.currentFolderPath; `destinationFd`
// is the folder that holds it. Files end up in `report` as archived, kept
// uncompressed beside the archive, or not saved. Returns keepRunning.
uint32_t SaveFolderZip(RecoveryContext& ctx, ItemNode* folder, const std::string& baseName,
                       int destinationFd, SaveReport& report);

}  // namespace rekovo
