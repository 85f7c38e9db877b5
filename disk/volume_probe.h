#pragma once
// What libblkid finds on a device or image: file system and serial.

#include <cstdint>
#include <string>

namespace rekovo {

struct ProbedVolume {
    std::string fileSystem;  // "NTFS", "exFAT", "FAT32", "FAT16", "FAT12", or libblkid's own name;
                             // "" for none
    std::string serial;      // libblkid's UUID, "" for none
    std::string label;       // "" for none
};

// The name the lists show for a file-system type as libblkid or udev give
// it ("ntfs", "vfat" with "FAT32" …).
std::string FileSystemName(const std::string& type, const std::string& version);

// Probes `path` read-only. A path that cannot be probed yields an empty result.
ProbedVolume ProbeVolume(const std::string& path);

// Probes `size` bytes at `offset` of the open descriptor `fd` (0: to the end):
// a device opened through UDisks2, or a partition inside an image.
ProbedVolume ProbeRange(int fd, uint64_t offset, uint64_t size);

}  // namespace rekovo
