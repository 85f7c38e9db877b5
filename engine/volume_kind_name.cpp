/*
 * Maps volume kinds to their list names and checks a name by comparing it with those same strings,
 * so spelling and case must match exactly.
 */
#include "engine/volume_kind_name.h"

namespace rekovo {

std::string KindName(VolumeKind kind) {
    switch (kind) {
        case VolumeKind::Ntfs:
            return "NTFS";
        case VolumeKind::Fat32:
            return "FAT32";
        case VolumeKind::Fat12:
            return "FAT12";
        case VolumeKind::Exfat:
            return "exFAT";
        // Takes Fat16 and also None, which has no name of its own.
        default:
            return "FAT16";
    }
}

bool IsReadableFileSystem(const std::string& name) {
    for (VolumeKind kind : {VolumeKind::Fat12, VolumeKind::Fat16, VolumeKind::Fat32,
                            VolumeKind::Exfat, VolumeKind::Ntfs})
        if (name == KindName(kind)) return true;
    return false;
}

}  // namespace rekovo
