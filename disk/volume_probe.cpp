/*
 * Gets file-system type, UUID and label from libblkid, for a path or a byte range of an open
 * descriptor. Both entry points set up a probe, share one lookup routine and free the probe
 * afterwards.
 */
#include "disk/volume_probe.h"

#include <blkid/blkid.h>

namespace rekovo {
namespace {

std::string Value(blkid_probe probe, const char* name) {
    const char* value = nullptr;
    if (blkid_probe_lookup_value(probe, name, &value, nullptr) != 0 || !value) return "";
    // Copies the text, since the probe owns it and frees it.
    return value;
}

ProbedVolume Probe(blkid_probe probe) {
    ProbedVolume result;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(
        probe, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION | BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL);
    // Only 0 means one clear match; nothing found, conflicting signatures (-2) and errors leave
    // all three strings empty.
    if (blkid_do_safeprobe(probe) == 0) {
        result.fileSystem = FileSystemName(Value(probe, "TYPE"), Value(probe, "VERSION"));
        result.serial = Value(probe, "UUID");
        result.label = Value(probe, "LABEL");
    }
    return result;
}

}  // namespace

// FAT volumes come as "vfat" with the FAT width as their version.
std::string FileSystemName(const std::string& type, const std::string& version) {
    if (type == "ntfs") return "NTFS";
    if (type == "exfat") return "exFAT";
    // "vfat" with "FAT16" gives "FAT16", without a version "FAT".
    if (type == "vfat") return version.empty() ? "FAT" : version;
    return type;
}

ProbedVolume ProbeVolume(const std::string& path) {
    // The library opens the path O_RDONLY.
    blkid_probe probe = blkid_new_probe_from_filename(path.c_str());
    if (!probe) return {};
    const ProbedVolume result = Probe(probe);
    blkid_free_probe(probe);
    return result;
}

ProbedVolume ProbeRange(int fd, uint64_t offset, uint64_t size) {
    blkid_probe probe = blkid_new_probe();
    if (!probe) return {};
    ProbedVolume result;
    // On failure the result stays empty; the descriptor remains the caller's to close.
    if (blkid_probe_set_device(probe, fd, static_cast<blkid_loff_t>(offset),
                               static_cast<blkid_loff_t>(size)) == 0)
        result = Probe(probe);
    blkid_free_probe(probe);
    return result;
}

}  // namespace rekovo
