#pragma once
// The logical drives a user can pick: partition and volume devices, volume
// images the user named, and the lost drives of the last search.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/volume_info.h"
#include "search/block_sysfs.h"

namespace rekovo {

struct RecoveryContext;

extern const char* const kNoDrivesText;  // "Failed to retrieve logical drives"
extern const char* const kNoSerialText;  // " N\A"

struct LogicalDriveRecord {
    std::string name;  // device path or image path; "Lost logical drive N" for a found one
    std::string serial;
    std::string fileSystem;
    uint32_t mediaType = 0;  // 0 removable or USB, 12 fixed
    std::string sizeText;
    std::string bytesPerSectorText;  // mounted drives only
};

// Partitions, and whole devices that hold a file system without a partition
// table, of non-zero size; then each of `images`.
std::vector<LogicalDriveRecord> ListLogicalDrives(const std::string& classBlock,
                                                  const std::string& devFolder,
                                                  const std::vector<std::string>& images);

// One record per found drive of ctx.foundDrives, in list order.
std::vector<LogicalDriveRecord> ListFoundDrives(const RecoveryContext& ctx);

// "NTFS", "FAT32" or "FAT16" for a volume kind.
std::string KindName(VolumeKind kind);

}  // namespace rekovo
