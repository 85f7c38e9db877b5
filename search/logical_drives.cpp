/*
 * Gathers the drives a user can pick from several sources and brings them to one record type.
 * ListLogicalDrives takes the system's devices from UDisks2 or from sysfs with udev's data, then
 * appends what each named image holds. An image gives one record per partition or one for itself,
 * while a block device named as an image is looked up in sysfs. Those paths share MakeRecord and
 * SetVolume, so a missing serial reads the same in each. ListFoundDrives stands apart and only
 * formats the search results already in the context.
 */
#include "search/logical_drives.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cinttypes>
#include <cstdio>
#include <optional>

#include "disk/image_partitions.h"
#include "disk/udisks_client.h"
#include "disk/volume_probe.h"
#include "engine/context/recovery_context.h"
#include "engine/volume_kind_name.h"
#include "search/lost_partition_search.h"
#include "search/size_text.h"

namespace rekovo {

const char* const kNoDrivesText = "Failed to retrieve logical drives";
const char* const kNoSerialText = " N\\A";

namespace {

// Reported for images and named devices, and for UDisks2 devices whose sector size sysfs does not
// give.
constexpr uint32_t kImageSectorBytes = 512;

// Name and path start out equal; ListImageDrives later replaces the name of a partition but keeps
// the path.
LogicalDriveRecord MakeRecord(const std::string& path, uint64_t sizeBytes, uint32_t sectorSize,
                              uint32_t mediaType) {
    LogicalDriveRecord r;
    r.name = path;
    r.path = path;
    r.mediaType = mediaType;
    r.sizeText = MountedDriveSizeText(sizeBytes);
    r.bytesPerSectorText = std::to_string(sectorSize);
    r.serial = kNoSerialText;
    return r;
}

void SetVolume(LogicalDriveRecord& r, const std::string& fileSystem, const std::string& serial,
               const std::string& label) {
    r.fileSystem = fileSystem;
    r.serial = serial.empty() ? kNoSerialText : serial;
    r.label = label;
}

// What udev recorded, else what libblkid finds (on a device it can read).
ProbedVolume VolumeOf(const BlockEntry& e) {
    // The type alone decides: once udev has one, an empty serial or label is kept and not probed
    // for.
    if (!e.udev.fsType.empty())
        return {FileSystemName(e.udev.fsType, e.udev.fsVersion), e.udev.fsUuid, e.udev.fsLabel};
    return ProbeVolume(e.devicePath);
}

void AddSysfsDrives(const std::string& classBlock, const std::string& devFolder,
                    const std::string& udevData, std::vector<LogicalDriveRecord>& drives) {
    for (const BlockEntry& e : ReadBlockEntries(classBlock, devFolder, udevData)) {
        // A partitioned disk is left out because its partitions are entries of their own. Testing
        // this before VolumeOf also avoids probing devices that will be skipped.
        if (e.sizeBytes == 0 || (!e.isPartition && e.hasPartitions)) continue;
        const ProbedVolume volume = VolumeOf(e);
        // A whole device counts as a volume only when it carries a file system.
        if (!e.isPartition && volume.fileSystem.empty()) continue;
        // Many USB disks do not report themselves as removable, so the transport counts too.
        const uint32_t media = e.removable || e.usb ? kMediaRemovable : kMediaFixed;
        LogicalDriveRecord r = MakeRecord(e.devicePath, e.sizeBytes, e.logicalBlockSize, media);
        SetVolume(r, volume.fileSystem, volume.serial, volume.label);
        drives.push_back(r);
    }
}

bool IsUdisksVolume(const UdisksBlock& b) {
    if (b.hintIgnore || b.optical || b.sizeBytes == 0 || b.device.empty()) return false;
    // A partition is kept even when its type is unknown; a whole device needs a type and must have
    // no partition table.
    if (b.isPartition) return !b.isContainer;
    return !b.isPartitionTable && !b.idType.empty();
}

std::string FoundSerialText(const VolumeInfo& v) {
    char text[32];
    // NTFS serials are printed as 64-bit hexadecimal, the others as 32-bit decimal: 0x1234ABCD
    // reads 1234abcd on NTFS and 305441741 elsewhere.
    if (v.kind == VolumeKind::Ntfs)
        std::snprintf(text, sizeof text, "%-" PRIx64, v.serialNumber);
    else
        std::snprintf(text, sizeof text, "%-u", static_cast<uint32_t>(v.serialNumber));
    return text;
}

}  // namespace

std::vector<LogicalDriveRecord> UdisksDrives(const std::vector<UdisksBlock>& blocks,
                                             const std::string& classBlock) {
    std::vector<LogicalDriveRecord> drives;
    for (const UdisksBlock& b : blocks) {
        if (!IsUdisksVolume(b)) continue;
        const uint32_t media =
            b.removable || b.connectionBus == "usb" ? kMediaRemovable : kMediaFixed;
        const uint32_t sectorSize = SysfsLogicalBlockSize(classBlock, b.device);
        LogicalDriveRecord r =
            MakeRecord(b.device, b.sizeBytes, sectorSize ? sectorSize : kImageSectorBytes, media);
        SetVolume(r, FileSystemName(b.idType, b.idVersion), b.idUuid, b.idLabel);
        drives.push_back(r);
    }
    return drives;
}

// A device named like an image (`rekovo /dev/sdb1`) is listed from its sysfs
// entry and the udev database, as the system's own drives are, so a user who
// may not open it still sees what it holds.
static std::vector<LogicalDriveRecord> NamedDeviceDrive(const std::string& path,
                                                        const struct stat& info) {
    // Matching by device numbers, in the form of sysfs's dev attribute such as 8:17, also finds a
    // device named through a symbolic link, since stat follows it.
    const std::string numbers =
        std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
    for (const BlockEntry& e : ReadBlockEntries(kSysClassBlock, kDevFolder)) {
        // Unlike AddSysfsDrives, this keeps a whole disk that has partitions or no known file
        // system.
        if (e.devNumbers != numbers || e.sizeBytes == 0) continue;
        const ProbedVolume volume = VolumeOf(e);
        LogicalDriveRecord r = MakeRecord(path, e.sizeBytes, kImageSectorBytes, kMediaFixed);
        SetVolume(r, volume.fileSystem, volume.serial, volume.label);
        return {r};
    }
    return {};
}

std::vector<LogicalDriveRecord> ListImageDrives(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    // Must come before the size test: st_size is 0 for a block device on Linux, so it would be
    // dropped as empty.
    if (S_ISBLK(info.st_mode)) return NamedDeviceDrive(path, info);
    if (info.st_size == 0) return {};
    std::vector<LogicalDriveRecord> drives;
    for (const ImagePartition& p : ListImagePartitions(path)) {
        LogicalDriveRecord r = MakeRecord(path, p.sizeBytes, kImageSectorBytes, kMediaFixed);
        r.name = ImagePartitionName(path, p.number);
        r.partitionNumber = p.number;
        // With 512-byte sectors, a partition at byte 1048576 starts at sector 2048.
        r.startSector = p.startBytes / kImagePartitionSectorBytes;
        SetVolume(r, p.fileSystem, p.serial, p.label);
        drives.push_back(r);
    }
    if (!drives.empty()) return drives;
    // Without partitions the whole file is taken as one volume, listed even if the probe finds no
    // file system; partition number and start sector stay 0.
    const ProbedVolume volume = ProbeVolume(path);
    LogicalDriveRecord r =
        MakeRecord(path, static_cast<uint64_t>(info.st_size), kImageSectorBytes, kMediaFixed);
    SetVolume(r, volume.fileSystem, volume.serial, volume.label);
    return {r};
}

std::vector<LogicalDriveRecord> ListLogicalDrives(const std::string& classBlock,
                                                  const std::string& devFolder,
                                                  const std::vector<std::string>& images,
                                                  const std::string& udevData) {
    std::vector<LogicalDriveRecord> drives;
    std::optional<std::vector<UdisksBlock>> blocks;
    if (classBlock == kSysClassBlock) blocks = ReadUdisksBlocks();
    // An optional without a value leads to sysfs, whereas an empty list from UDisks2 is accepted
    // as no drives.
    if (blocks)
        drives = UdisksDrives(*blocks, classBlock);
    else
        AddSysfsDrives(classBlock, devFolder, udevData, drives);
    // The returned vector lives until its inner loop ends, so its records can be moved out. An
    // image named twice is listed twice.
    for (const std::string& image : images)
        for (LogicalDriveRecord& r : ListImageDrives(image)) drives.push_back(std::move(r));
    return drives;
}

std::vector<LogicalDriveRecord> ListFoundDrives(const RecoveryContext& ctx) {
    std::vector<LogicalDriveRecord> drives;
    for (const VolumeInfo& v : ctx.foundDrives) {
        LogicalDriveRecord r;
        // Each pass adds one record, so this number is also the drive's index in ctx.foundDrives,
        // the one PrepareFoundDrive takes.
        r.name = "Lost logical drive " + std::to_string(drives.size());
        r.serial = FoundSerialText(v);
        r.fileSystem = KindName(v.kind);
        // The search stored the media code it was started with in foundTag.
        r.mediaType = v.foundTag;
        r.sizeText = FoundDriveSizeText(v.totalSectors * v.bytesPerSector);
        r.startSector = v.partitionStartLba;
        drives.push_back(r);
    }
    return drives;
}

}  // namespace rekovo
