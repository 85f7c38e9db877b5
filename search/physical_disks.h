#pragma once
// The physical disks a user can search for lost drives: whole block devices
// and whole-disk images the user named.

#include <cstdint>
#include <string>
#include <vector>

#include "disk/udisks_client.h"

namespace rekovo {

struct RecoveryContext;

struct PhysicalDiskRecord {
    std::string displayName;    // "Disk # " and the device name (or image path)
    std::string devicePath;     // what to open
    std::string interfaceType;  // "USB" for a USB transport, else ""
    std::string model;
    std::string label;  // model and size, e.g. "M (465.76 GB)"
    uint32_t bytesPerSector = 0;
    uint64_t totalSectors = 0;
    uint64_t sizeBytes = 0;
};

// The whole devices among what UDisks2 lists, of non-zero size, neither
// optical nor hinted to be ignored: named by their kernel name below
// `devFolder`, with the drive's vendor and model.
std::vector<PhysicalDiskRecord> UdisksDisks(const std::vector<UdisksBlock>& blocks,
                                            const std::string& classBlock,
                                            const std::string& devFolder);

// displayName + " [" + label + " ]".
std::string DiskTreeText(const PhysicalDiskRecord& disk);

// Media code the drives found on `disk` carry: 0 for USB, 12 otherwise.
uint8_t DiskMediaCode(const PhysicalDiskRecord& disk);

// Whole devices of non-zero size (the system's own as UDisks2 lists them
// when it runs, else as sysfs does), then each of `images`.
std::vector<PhysicalDiskRecord> ListPhysicalDisks(const std::string& classBlock,
                                                  const std::string& devFolder,
                                                  const std::vector<std::string>& images);

// The record of one disk named by the user: a block device (looked up in
// `classBlock` by its device numbers) or an image file. False with a reason
// when it is neither.
bool DescribeDisk(const std::string& path, const std::string& classBlock, PhysicalDiskRecord& disk,
                  std::string& error);

// Reads a disk image as a disk of `sectorBytes`-byte sectors (an image does
// not tell; 512 unless the user says). False, and `disk` unchanged, when
// `disk` is a block device, which has its own.
bool UseImageSectorSize(PhysicalDiskRecord& disk, uint32_t sectorBytes);

// Opens `disk` read-only as the device to search (through UDisks2 when the
// user may not open it) and sets the disk's size and sector size in
// ctx.volume. A disk that reports no sector size or no sectors cannot be
// searched, nor one that cannot be opened: the user is told why and the
// result is false.
bool OpenDiskForSearch(RecoveryContext& ctx, const PhysicalDiskRecord& disk);

// 0 when `path` can be opened for reading, else the errno of trying.
int ReadOpenError(const std::string& path);

// How opening a disk named by the user for the search ended.
enum class DiskOpenStatus {
    Opened,
    CannotRead,       // `error` holds the errno, `reason` the text for the user
    NotADisk,         // `reason` says why
    SectorSizeFixed,  // a sector size was given for a block device, which has its own
    Refused,          // unusable or unopenable; the user has been told
};

struct DiskOpenResult {
    DiskOpenStatus status = DiskOpenStatus::Opened;
    int error = 0;
    std::string reason;
    uint8_t mediaCode = 0;  // for SearchLostDrives, once opened
};

// Describes the disk or disk image at `path` (block devices looked up in
// `classBlock`) and opens it for the search; an image is read in
// `sectorBytes`-byte sectors (0: as DescribeDisk says).
DiskOpenResult OpenDiskAtPath(RecoveryContext& ctx, const std::string& path, uint32_t sectorBytes,
                              const std::string& classBlock);

}  // namespace rekovo
