#pragma once
// What libblkid finds on a device or image: file system and serial.

#include <string>

namespace rekovo {

struct ProbedVolume {
    std::string fileSystem;  // "NTFS", "exFAT", "FAT32", "FAT16", "FAT12", or libblkid's own name; "" for none
    std::string serial;      // libblkid's UUID, "" for none
};

// Probes `path` read-only. A path that cannot be probed yields an empty result.
ProbedVolume ProbeVolume(const std::string& path);

}  // namespace rekovo
