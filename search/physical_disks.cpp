/*
 * Builds disk records from UDisks2 blocks, sysfs block entries or regular image files, and turns a
 * chosen record into the open device of a RecoveryContext. The sources meet in MakeRecord, so
 * size, label and sector count are derived the same way for each. Opening first checks the
 * geometry, then opens read-only, and only after both succeed does StartSearchOn replace the
 * context's disk, so a disk refused on the way leaves the previous one in place. OpenDiskForSearch
 * starts from a listed record and shows its failures to the user; OpenDiskAtPath starts from a
 * path and returns most of them as a status.
 */
#include "search/physical_disks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "disk/read_only_open.h"
#include "disk/udisks_client.h"
#include "engine/context/recovery_context.h"
#include "engine/sector_reader.h"
#include "frontend/frontend.h"
#include "search/block_sysfs.h"
#include "search/lost_partition_search.h"
#include "search/size_text.h"

namespace rekovo {
namespace {

// Used for image files, whose size stat gives but not their sector size, and for UDisks2 devices
// when sysfs yields 0.
constexpr uint32_t kImageSectorBytes = 512;

PhysicalDiskRecord MakeRecord(const std::string& name, const std::string& path,
                              const std::string& model, uint64_t sizeBytes, uint32_t sectorBytes) {
    PhysicalDiskRecord d;
    d.displayName = "Disk # " + name;
    d.devicePath = path;
    d.model = model;
    d.label = DiskLabel(model, sizeBytes);
    d.sizeBytes = sizeBytes;
    d.bytesPerSector = sectorBytes;
    // The division drops a partial last sector: 1,000,000 bytes in 512-byte sectors give 1953,
    // with 64 bytes left over. A zero sector size gives 0 sectors, which UsableGeometry refuses
    // before a search.
    d.totalSectors = sectorBytes != 0 ? sizeBytes / sectorBytes : 0;
    return d;
}

PhysicalDiskRecord EntryRecord(const BlockEntry& e) {
    PhysicalDiskRecord d =
        MakeRecord(e.name, e.devicePath, e.model, e.sizeBytes, e.logicalBlockSize);
    // DiskMediaCode compares this exact text, so it also decides the media code of the drives
    // found.
    if (e.usb) d.interfaceType = "USB";
    return d;
}

// A device node below /dev is named by its kernel name, anything else by its path.
std::string DiskName(const std::string& device, const std::string& devFolder) {
    // With "/dev" as the folder, "/dev/sda" becomes "sda", while "/dev/mapper/x" has a further
    // slash and keeps its full path. The slash in the prefix keeps "/device" from matching.
    const std::string prefix = devFolder + "/";
    if (device.compare(0, prefix.size(), prefix) == 0 &&
        device.find('/', prefix.size()) == std::string::npos)
        return device.substr(prefix.size());
    return device;
}

// A model that already starts with the vendor is not given it twice: "Acme" with "Acme X1" stays
// "Acme X1", while "Acme" with "X1" becomes "Acme X1". If one of the two is empty, the other
// stands alone.
std::string JoinedModel(const std::string& vendor, const std::string& model) {
    if (vendor.empty() || model.rfind(vendor, 0) == 0) return model;
    return model.empty() ? vendor : vendor + " " + model;
}

PhysicalDiskRecord UdisksRecord(const UdisksBlock& b, const std::string& classBlock,
                                const std::string& devFolder) {
    const uint32_t sectorSize = SysfsLogicalBlockSize(classBlock, b.device);
    PhysicalDiskRecord d =
        MakeRecord(DiskName(b.device, devFolder), b.device, JoinedModel(b.vendor, b.model),
                   b.sizeBytes, sectorSize ? sectorSize : kImageSectorBytes);
    // The bus name is lower case here; the record needs the upper-case form that DiskMediaCode
    // looks for.
    if (b.connectionBus == "usb") d.interfaceType = "USB";
    return d;
}

// Leaves `disk` untouched on failure. A file of 1 to 511 bytes is accepted here but has 0 whole
// sectors, so UsableGeometry turns it down later.
bool ImageRecord(const std::string& path, PhysicalDiskRecord& disk) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return false;
    disk = MakeRecord(path, path, "", static_cast<uint64_t>(info.st_size), kImageSectorBytes);
    return true;
}

}  // namespace

std::string DiskTreeText(const PhysicalDiskRecord& disk) {
    return disk.displayName + " [" + disk.label + " ]";
}

uint8_t DiskMediaCode(const PhysicalDiskRecord& disk) {
    return disk.interfaceType == "USB" ? kMediaRemovable : kMediaFixed;
}

std::vector<PhysicalDiskRecord> UdisksDisks(const std::vector<UdisksBlock>& blocks,
                                            const std::string& classBlock,
                                            const std::string& devFolder) {
    std::vector<PhysicalDiskRecord> disks;
    for (const UdisksBlock& b : blocks)
        if (!b.isPartition && b.sizeBytes != 0 && !b.hintIgnore && !b.optical && !b.device.empty())
            disks.push_back(UdisksRecord(b, classBlock, devFolder));
    return disks;
}

std::vector<PhysicalDiskRecord> ListPhysicalDisks(const std::string& classBlock,
                                                  const std::string& devFolder,
                                                  const std::vector<std::string>& images) {
    std::vector<PhysicalDiskRecord> disks;
    // The system's own disks as UDisks2 lists them, when it runs.
    std::optional<std::vector<UdisksBlock>> blocks;
    // UDisks2 describes the running system, so it is asked only when the caller wants the real
    // sysfs folder; another folder is read entry by entry instead.
    if (classBlock == kSysClassBlock) blocks = ReadUdisksBlocks();
    // A list that is present but empty still counts as an answer; sysfs is the fallback only when
    // there is no list at all.
    if (blocks) {
        disks = UdisksDisks(*blocks, classBlock, devFolder);
    } else {
        for (const BlockEntry& e : ReadBlockEntries(classBlock, devFolder))
            if (!e.isPartition && e.sizeBytes != 0) disks.push_back(EntryRecord(e));
    }
    // A device named beside the images is one of the machine's own.
    for (const std::string& image : images) {
        PhysicalDiskRecord disk;
        std::string ignored;
        // An image that can no longer be described, such as a deleted file, is left out of the
        // list without a message.
        if (DescribeDisk(image, kSysClassBlock, disk, ignored)) disks.push_back(disk);
    }
    return disks;
}

bool DescribeDisk(const std::string& path, const std::string& classBlock, PhysicalDiskRecord& disk,
                  std::string& error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISBLK(info.st_mode)) {
        if (ImageRecord(path, disk)) return true;
        error = path + " is neither a disk nor a non-empty disk image";
        return false;
    }
    // Matching by device number, for example "8:0", rather than by name lets a symbolic link to a
    // device node find the same entry, because stat follows links.
    const std::string numbers =
        std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
    for (const BlockEntry& e : ReadBlockEntries(classBlock, kDevFolder)) {
        if (e.devNumbers != numbers) continue;
        disk = EntryRecord(e);
        // The disk is opened under the path the user gave, while displayName keeps the name from
        // the entry.
        disk.devicePath = path;
        return true;
    }
    error = path + " is not listed in " + classBlock;
    return false;
}

// The byte size and label stay as they are; only the division changes. A 1 MiB image has 2048
// sectors of 512 bytes but 256 of 4096.
bool UseImageSectorSize(PhysicalDiskRecord& disk, uint32_t sectorBytes) {
    struct stat info {};
    if (sectorBytes == 0 || stat(disk.devicePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    disk.bytesPerSector = sectorBytes;
    disk.totalSectors = disk.sizeBytes / sectorBytes;
    return true;
}

namespace {

// The upper limit protects the 16-bit cast in StartSearchOn: 65536 would become 0 there. On
// failure the user has already been told, so callers add no message of their own.
bool UsableGeometry(RecoveryContext& ctx, const PhysicalDiskRecord& disk) {
    if (disk.bytesPerSector != 0 && disk.totalSectors != 0 && disk.bytesPerSector <= UINT16_MAX)
        return true;
    ctx.frontend->message(disk.displayName +
                              " reports no usable sector size or sector count and "
                              "cannot be searched.",
                          "Error", Icon::Error, Buttons::Ok);
    return false;
}

// Takes ownership of `device`. Call it only after UsableGeometry and the open have succeeded,
// since it discards the item tree and overwrites the context's source.
void StartSearchOn(RecoveryContext& ctx, const PhysicalDiskRecord& disk,
                   std::unique_ptr<FileBlockDevice> device) {
    FreeItemTree(ctx);
    ctx.partitionName = disk.devicePath;
    ctx.sourcePath = disk.devicePath;
    ctx.deviceHandle = std::move(device);
    ctx.volume.totalSectors = disk.totalSectors;
    ctx.volume.bytesPerSector = static_cast<uint16_t>(disk.bytesPerSector);
}

}  // namespace

bool OpenDiskForSearch(RecoveryContext& ctx, const PhysicalDiskRecord& disk) {
    if (!UsableGeometry(ctx, disk)) return false;
    ReadOnlyOpen opened = OpenReadOnly(disk.devicePath);
    if (!opened.device) {
        // Why, and what helps: the search cannot be the answer to a disk
        // that does not open for it.
        ctx.frontend->message(OpenProblemText(disk.devicePath, opened), "Error", Icon::Error,
                              Buttons::Ok);
        return false;
    }
    StartSearchOn(ctx, disk, std::move(opened.device));
    return true;
}

// The descriptor is closed at once; only the outcome of the attempt is kept.
int ReadOpenError(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

// The status starts as Opened, so only the failing branches set it. UsableGeometry shows its own
// message, hence Refused carries no reason.
DiskOpenResult OpenDiskAtPath(RecoveryContext& ctx, const std::string& path, uint32_t sectorBytes,
                              const std::string& classBlock) {
    DiskOpenResult result;
    struct stat info {};
    // Checked ahead of DescribeDisk so that a path that cannot be examined gives CannotRead with
    // its errno, and not NotADisk.
    if (stat(path.c_str(), &info) != 0) {
        result.status = DiskOpenStatus::CannotRead;
        // Saved before the text is built, because later library calls may change errno.
        result.error = errno;
        result.reason = path + ": " + std::strerror(result.error);
        return result;
    }
    PhysicalDiskRecord disk;
    if (!DescribeDisk(path, classBlock, disk, result.reason)) {
        result.status = DiskOpenStatus::NotADisk;
        return result;
    }
    if (sectorBytes != 0 && !UseImageSectorSize(disk, sectorBytes)) {
        result.status = DiskOpenStatus::SectorSizeFixed;
        return result;
    }
    if (!UsableGeometry(ctx, disk)) {
        result.status = DiskOpenStatus::Refused;
        return result;
    }
    ReadOnlyOpen opened = OpenReadOnly(disk.devicePath);
    if (!opened.device) {
        result.status = DiskOpenStatus::CannotRead;
        result.error = opened.error;
        result.reason = OpenProblemText(path, opened);
        return result;
    }
    StartSearchOn(ctx, disk, std::move(opened.device));
    result.mediaCode = DiskMediaCode(disk);
    return result;
}

}  // namespace rekovo
