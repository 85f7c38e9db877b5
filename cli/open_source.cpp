#include "cli/open_source.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/commands.h"
#include "disk/sector_reader.h"
#include "engine/boot_sector.h"
#include "engine/context/recovery_context.h"

namespace rekovo::cli {
namespace {

// Logical sector size of a block device; images use 512.
uint16_t SectorSizeOf(const std::string& path, bool blockDevice) {
    if (!blockDevice) return 512;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int size = 0;
    if (fd >= 0) {
        if (ioctl(fd, BLKSSZGET, &size) != 0) size = 0;
        close(fd);
    }
    return size > 0 && size <= 65535 ? static_cast<uint16_t>(size) : 512;
}

bool CheckPath(const std::string& path, struct stat& info, std::string& error) {
    if (stat(path.c_str(), &info) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = path + " is a folder, not a volume or disk image";
        return false;
    }
    if (S_ISREG(info.st_mode) && info.st_size == 0) {
        error = path + " is empty";
        return false;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int reason = errno;
        error = path + ": " + std::strerror(reason);
        if (reason == EACCES || reason == EPERM) error += "; " + std::string(kRawDeviceRights);
        return false;
    }
    close(fd);
    return true;
}

// A FAT12 boot sector can pass the NTFS test (its drive number sits where
// NTFS keeps 0x80), so it is refused before the volume is loaded.
bool HoldsFat12(RecoveryContext& ctx) {
    std::vector<uint8_t> sector(std::max<size_t>(ctx.volume.bytesPerSector, kBootSectorBytes), 0);
    ReadRaw(ctx, sector.data(), ctx.volume.bytesPerSector, 0);
    return IsFat12BootSector(sector.data());
}

}  // namespace

bool OpenVolume(RecoveryContext& ctx, const std::string& path, std::string& error) {
    struct stat info {};
    if (!CheckPath(path, info, error)) return false;
    FreeItemTree(ctx);
    ctx.partitionName = path;
    const uint16_t sectorSize = SectorSizeOf(path, S_ISBLK(info.st_mode));
    ctx.volume.bytesPerSector = sectorSize;
    if (!OpenDevice(ctx)) {
        error = path + ": cannot be opened";
        return false;
    }
    if (HoldsFat12(ctx)) {
        error = path + " holds a FAT12 volume, which is not supported";
        return false;
    }
    const uint64_t sectors = ctx.deviceHandle->sizeBytes() / sectorSize;
    // The boot sector's copy: sector 6 on FAT32, the last sector on NTFS.
    for (uint64_t backup : {uint64_t{6}, sectors > 0 ? sectors - 1 : 0}) {
        ctx.volume = VolumeInfo{};
        ctx.volume.bytesPerSector = sectorSize;
        ctx.volume.totalSectors = sectors;
        ctx.volume.backupBootLba = backup;
        if (LoadVolume(ctx)) return true;
    }
    error = path + " is not a FAT16, FAT32 or NTFS volume (for a whole disk, search it for lost "
                   "partitions)";
    return false;
}

}  // namespace rekovo::cli
