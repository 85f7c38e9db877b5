#pragma once
// The logical drives a user can pick: partition and volume devices, volume
// images the user named, and the lost drives of the last search.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/udisks_client.h"
#include "engine/volume_info.h"
#include "search/block_sysfs.h"

namespace rekovo {

struct RecoveryContext;

extern const char* const kNoDrivesText;  // "Failed to retrieve logical drives"
extern const char* const kNoSerialText;  // " N\A"

struct LogicalDriveRecord {
    // Device path or image path; "IMAGE, partition N" for a partition of a
    // whole-disk image; "Lost logical drive N" for a found one.
    std::string name;
    std::string path;              // what to open: the device or image; "" for a found drive
    uint32_t partitionNumber = 0;  // in the image's partition table; 0 for a whole file or device
    // Partition of an image: its first 512-byte sector there; found drive:
    // its first sector on the searched disk.
    uint64_t startSector = 0;
    std::string serial;
    std::string fileSystem;
    std::string label;       // "" for none
    uint32_t mediaType = 0;  // 0 removable or USB, 12 fixed
    std::string sizeText;
    std::string bytesPerSectorText;  // mounted drives only
};

// Partitions, and whole devices that hold a file system without a partition
// table, of non-zero size; then each of `images`, an image with a partition
// table as its partitions. No device is opened: for the system's own devices
// (`classBlock` is /sys/class/block) UDisks2 says what they hold when it
// runs; otherwise, and for a tree of a test's own, sysfs and the udev
// database at `udevData` do, and libblkid what they do not say.
std::vector<LogicalDriveRecord> ListLogicalDrives(const std::string& classBlock,
                                                  const std::string& devFolder,
                                                  const std::vector<std::string>& images,
                                                  const std::string& udevData = kUdevDataFolder);

// The drives among what UDisks2 lists: partitions (not extended ones) and
// whole devices with a file system and no partition table, of non-zero size,
// neither optical nor hinted to be ignored. Sector sizes from sysfs at
// `classBlock`, 512 where it does not know the device.
std::vector<LogicalDriveRecord> UdisksDrives(const std::vector<UdisksBlock>& blocks,
                                             const std::string& classBlock);

// The records of the drives the image at `path` holds: one per partition of
// its partition table, or the image itself. Empty when it is not a non-empty
// file.
std::vector<LogicalDriveRecord> ListImageDrives(const std::string& path);

// One record per found drive of ctx.foundDrives, in list order.
std::vector<LogicalDriveRecord> ListFoundDrives(const RecoveryContext& ctx);

}  // namespace rekovo
