#pragma once
// The names the lists give the volume kinds this program reads.

#include <string>

#include "engine/volume_info.h"

namespace rekovo {

// "NTFS", "FAT32" or "FAT16" for a volume kind.
std::string KindName(VolumeKind kind);

// Whether a file system named as the lists name it (FileSystemName) is one
// this program reads: a volume of another (ext4, btrfs …) is refused by its
// name instead of being taken for a damaged one.
bool IsReadableFileSystem(const std::string& name);

}  // namespace rekovo
