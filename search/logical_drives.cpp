#include "search/logical_drives.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>

#include "engine/context/recovery_context.h"
#include "search/lost_partition_search.h"
#include "search/size_text.h"
#include "search/volume_probe.h"

namespace rekovo {

const char* const kNoDrivesText = "Failed to retrieve logical drives";
const char* const kNoSerialText = " N\\A";

namespace {

LogicalDriveRecord ProbedRecord(const std::string& path, uint64_t sizeBytes, uint32_t sectorSize,
                                uint32_t mediaType) {
    const ProbedVolume probed = ProbeVolume(path);
    LogicalDriveRecord r;
    r.name = path;
    r.serial = probed.serial.empty() ? kNoSerialText : probed.serial;
    r.fileSystem = probed.fileSystem;
    r.mediaType = mediaType;
    r.sizeText = MountedDriveSizeText(sizeBytes);
    r.bytesPerSectorText = std::to_string(sectorSize);
    return r;
}

// A whole device counts as a volume only when it carries a file system.
bool IsVolumeDevice(const BlockEntry& e) {
    if (e.isPartition) return true;
    return !e.hasPartitions && !ProbeVolume(e.devicePath).fileSystem.empty();
}

std::string FoundSerialText(const VolumeInfo& v) {
    char text[32];
    if (v.kind == VolumeKind::Ntfs)
        std::snprintf(text, sizeof text, "%-" PRIx64, v.serialNumber);
    else
        std::snprintf(text, sizeof text, "%-u", static_cast<uint32_t>(v.serialNumber));
    return text;
}

}  // namespace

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
        default:
            return "FAT16";
    }
}

std::vector<LogicalDriveRecord> ListLogicalDrives(const std::string& classBlock,
                                                  const std::string& devFolder,
                                                  const std::vector<std::string>& images) {
    std::vector<LogicalDriveRecord> drives;
    for (const BlockEntry& e : ReadBlockEntries(classBlock, devFolder)) {
        if (e.sizeBytes == 0 || !IsVolumeDevice(e)) continue;
        const uint32_t media = e.removable || e.usb ? kMediaRemovable : kMediaFixed;
        drives.push_back(ProbedRecord(e.devicePath, e.sizeBytes, e.logicalBlockSize, media));
    }
    for (const std::string& image : images) {
        struct stat info {};
        if (stat(image.c_str(), &info) != 0 || info.st_size == 0) continue;
        drives.push_back(ProbedRecord(image, static_cast<uint64_t>(info.st_size), 512, kMediaFixed));
    }
    return drives;
}

std::vector<LogicalDriveRecord> ListFoundDrives(const RecoveryContext& ctx) {
    std::vector<LogicalDriveRecord> drives;
    for (const VolumeInfo& v : ctx.foundDrives) {
        LogicalDriveRecord r;
        r.name = "Lost logical drive " + std::to_string(drives.size());
        r.serial = FoundSerialText(v);
        r.fileSystem = KindName(v.kind);
        r.mediaType = v.foundTag;
        r.sizeText = FoundDriveSizeText(v.totalSectors * v.bytesPerSector);
        drives.push_back(r);
    }
    return drives;
}

}  // namespace rekovo
