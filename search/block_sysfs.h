#pragma once
// The block devices of the system as sysfs describes them. The folder of
// /sys/class/block and of the device nodes are parameters so that tests can
// lay out a tree of their own.

#include <cstdint>
#include <string>
#include <vector>

#include "search/udev_database.h"

namespace rekovo {

constexpr const char* kSysClassBlock = "/sys/class/block";
constexpr const char* kDevFolder = "/dev";

// Where drives and disks are looked up; tests point them at folders of their
// own so that only the images they add are listed.
struct DeviceFolders {
    std::string classBlock = kSysClassBlock;
    std::string dev = kDevFolder;
};

struct BlockEntry {
    std::string name;        // kernel name, e.g. sdb1
    std::string devicePath;  // device node, e.g. /dev/sdb1
    std::string devNumbers;  // "major:minor"
    bool isPartition = false;
    bool hasPartitions = false;  // a whole disk that partitions hang below
    uint64_t sizeBytes = 0;
    uint32_t logicalBlockSize = 0;  // of the whole disk; 0 when not reported
    bool removable = false;
    bool usb = false;  // the whole disk sits on a USB transport
    std::string model;
    UdevRecord udev;  // what udev recorded, read without opening the device
};

// Every entry of `classBlock`, sorted by name, with udev's record of each
// from `udevData`.
std::vector<BlockEntry> ReadBlockEntries(const std::string& classBlock,
                                         const std::string& devFolder,
                                         const std::string& udevData = kUdevDataFolder);

// The logical block size sysfs gives for the device node `device`
// (/dev/sdb1: that of sdb); 0 when sysfs does not know it.
uint32_t SysfsLogicalBlockSize(const std::string& classBlock, const std::string& device);

}  // namespace rekovo
