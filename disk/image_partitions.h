#pragma once
// The partitions of a whole-disk image (a copy of a disk, a VM disk), as its
// MBR or GPT partition table gives them; libblkid reads the table, extended
// partitions included.

#include <cstdint>
#include <string>
#include <vector>

namespace rekovo {

// The sector size partition tables of an image are read in.
constexpr uint32_t kImagePartitionSectorBytes = 512;

struct ImagePartition {
    uint32_t number = 0;  // as the table numbers it: 1 …, logical ones from 5
    uint64_t startBytes = 0;
    uint64_t sizeBytes = 0;
    std::string fileSystem;  // as ProbeVolume names it; "" for none found
    std::string label, serial;
};

// The partitions of the image open as `fd` (size `imageBytes`), in table
// order, without the extended partitions that only hold logical ones, and
// without any that lie wholly outside the image. Empty when the image holds
// no partition table.
std::vector<ImagePartition> ReadImagePartitions(int fd, uint64_t imageBytes);

// The same for the image file at `path`; empty when it cannot be read.
std::vector<ImagePartition> ListImagePartitions(const std::string& path);

// "IMAGE, partition N": the drive a partition of an image is listed as.
std::string ImagePartitionName(const std::string& image, uint32_t number);

}  // namespace rekovo
