#include "engine/open_volume.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "disk/image_partitions.h"
#include "disk/read_only_open.h"
#include "disk/volume_probe.h"
#include "engine/boot_sector.h"
#include "engine/context/recovery_context.h"
#include "engine/exfat/exfat_boot_layout.h"
#include "engine/exfat/exfat_boot_sector.h"
#include "engine/fat/fat_boot_layout.h"
#include "engine/le_reader.h"
#include "engine/sector_reader.h"
#include "engine/volume_kind_name.h"
#include "frontend/frontend.h"

namespace rekovo {
namespace {

constexpr uint32_t kImageSectorSizes[] = {4096, 2048, 1024, 512};

// The first 512 bytes at `byteOffset`.
std::vector<uint8_t> BytesAt(RecoveryContext& ctx, uint64_t byteOffset) {
    std::vector<uint8_t> bytes(kBootSectorBytes, 0);
    ctx.deviceHandle->readAt(bytes.data(), bytes.size(), byteOffset);
    return bytes;
}

// An exFAT boot sector counts only with the checksum of its boot region.
bool ExfatRegionChecksOut(RecoveryContext& ctx, uint64_t lba, uint32_t sectorSize) {
    std::vector<uint8_t> region(size_t{exfat_boot::kRegionSectors} * sectorSize, 0);
    ctx.deviceHandle->readAt(region.data(), region.size(), lba * sectorSize);
    return IsExfatBootRegion(region, sectorSize);
}

// A FAT volume read at the right sector size finds its first table where the
// boot sector puts it, starting with the media byte and two 0xFF bytes.
bool FatTableWhereDeclared(RecoveryContext& ctx, const LeReader& boot, uint32_t sectorSize) {
    if (!IsFat12BootSector(boot.span()) && !IsFat16BootSector(boot.span()) &&
        !IsFat32BootSector(boot.span()))
        return true;
    std::vector<uint8_t> table =
        BytesAt(ctx, uint64_t{boot.u16(fat_boot::kReservedSectors)} * sectorSize);
    return table[0] == boot.u8(fat_boot::kMedia) && table[1] == 0xFF && table[2] == 0xFF;
}

// Whether an image's boot sector checks out at this size: it declares the
// size, and on FAT the first table is where it says. At 512 bytes a boot
// sector that declares no valid size is taken as well, as it always was.
bool ChecksOutAt(RecoveryContext& ctx, const std::vector<uint8_t>& sector, uint32_t sectorSize) {
    const LeReader boot(sector.data(), sector.size());
    const uint32_t declared =
        IsExfatBootSector(sector) ? ExfatSectorBytes(sector) : boot.u16(fat_boot::kBytesPerSector);
    if (sectorSize == 512 && !IsValidSectorSize(declared)) return true;
    return declared == sectorSize && FatTableWhereDeclared(ctx, boot, sectorSize);
}

// The boot sector LoadVolume takes at this size: the first one recognised
// of the primary, the FAT32 copy at sector 6, the exFAT copy at sector 12
// and the NTFS copy in the last sector.
std::optional<BootSectorChoice> BootSectorAtSize(RecoveryContext& ctx, uint32_t sectorSize,
                                                 bool sizeFromDevice) {
    const uint64_t sectors = ctx.deviceHandle->sizeBytes() / sectorSize;
    for (uint64_t lba : {uint64_t{0}, uint64_t{6}, uint64_t{exfat_boot::kBackupDistance},
                         sectors > 0 ? sectors - 1 : 0}) {
        std::vector<uint8_t> sector = BytesAt(ctx, lba * sectorSize);
        if (!IsKnownBootSector(sector)) continue;
        if (IsExfatBootSector(sector) && !ExfatRegionChecksOut(ctx, lba, sectorSize)) continue;
        if (!sizeFromDevice && !ChecksOutAt(ctx, sector, sectorSize)) return std::nullopt;
        return BootSectorChoice{sectorSize, lba};
    }
    return std::nullopt;
}

}  // namespace

bool IsValidSectorSize(uint32_t bytes) {
    return bytes >= 512 && bytes <= 4096 && (bytes & (bytes - 1)) == 0;
}

std::optional<BootSectorChoice> ChooseBootSector(RecoveryContext& ctx) {
    const uint32_t deviceSize = ctx.deviceHandle->logicalSectorSize();
    if (deviceSize != 0) {
        if (deviceSize > UINT16_MAX) return std::nullopt;
        return BootSectorAtSize(ctx, deviceSize, true);
    }
    for (uint32_t size : kImageSectorSizes)
        if (auto choice = BootSectorAtSize(ctx, size, false)) return choice;
    return std::nullopt;
}

namespace {

// A FAT or exFAT volume whose root folder (exFAT: cluster heap) lies past the end of the device (a
// cut image, a wrong size) would list nothing and pass for an empty volume.
bool RootInsideDevice(const RecoveryContext& ctx) {
    const VolumeInfo& v = ctx.volume;
    if (v.kind == VolumeKind::Ntfs || v.kind == VolumeKind::None) return true;
    return v.partitionStartLba + v.rootLba < ctx.deviceHandle->sizeBytes() / v.bytesPerSector;
}

}  // namespace

OpenStatus LoadOpenedVolume(RecoveryContext& ctx) {
    const std::optional<BootSectorChoice> choice = ChooseBootSector(ctx);
    if (!choice) return OpenStatus::NotRecognised;
    ctx.volume = VolumeInfo{};
    ctx.volume.bytesPerSector = static_cast<uint16_t>(choice->sectorSize);
    ctx.volume.totalSectors = ctx.deviceHandle->sizeBytes() / choice->sectorSize;
    ctx.volume.backupBootLba = choice->lba;
    if (LoadVolume(ctx) == VolumeLoad::Loaded && RootInsideDevice(ctx)) return OpenStatus::Opened;
    ctx.volume = VolumeInfo{};
    ctx.mftRunList.clear();
    return OpenStatus::NotRecognised;
}

namespace {

// Opens `path` read-only as the source; false with the reason in `result`.
bool OpenSourceFile(RecoveryContext& ctx, const std::string& path,
                    std::unique_ptr<FileBlockDevice>& device, OpenResult& result) {
    FreeItemTree(ctx);
    ctx.partitionName = path;
    ReadOnlyOpen opened = OpenReadOnly(path);
    if (!opened.device) {
        result = {OpenStatus::CannotOpen, opened.error, OpenProblemText(path, opened), ""};
        return false;
    }
    if (opened.device->sizeBytes() == 0) {
        result = {OpenStatus::CannotOpen, ENODATA, path + " is empty", ""};
        return false;
    }
    device = std::move(opened.device);
    return true;
}

// Loads the volume on `device` (which reads `fd` from `offset`); on failure
// closes it and names the file system libblkid finds there.
OpenResult LoadSource(RecoveryContext& ctx, const std::string& path,
                      std::unique_ptr<BlockDevice> device, int fd, uint64_t offset) {
    const uint64_t size = device->sizeBytes();
    ctx.deviceHandle = std::move(device);
    ctx.sourcePath = path;
    const OpenStatus status = LoadOpenedVolume(ctx);
    OpenResult result{status, 0, "", ""};
    if (status != OpenStatus::Opened) {
        result.fileSystem = ProbeRange(fd, offset, size).fileSystem;
        CloseDevice(ctx);
    }
    return result;
}

}  // namespace

OpenResult OpenVolume(RecoveryContext& ctx, const std::string& path) {
    std::unique_ptr<FileBlockDevice> device;
    OpenResult failed;
    if (!OpenSourceFile(ctx, path, device, failed)) return failed;
    const int fd = device->descriptor();
    return LoadSource(ctx, path, std::move(device), fd, 0);
}

OpenResult OpenImagePartition(RecoveryContext& ctx, const std::string& path, uint32_t number) {
    std::unique_ptr<FileBlockDevice> image;
    OpenResult failed;
    if (!OpenSourceFile(ctx, path, image, failed)) return failed;
    const int fd = image->descriptor();
    for (const ImagePartition& p : ReadImagePartitions(fd, image->sizeBytes())) {
        if (p.number != number) continue;
        auto view =
            std::make_unique<OffsetBlockDevice>(std::move(image), p.startBytes, p.sizeBytes);
        return LoadSource(ctx, path, std::move(view), fd, p.startBytes);
    }
    return {OpenStatus::NoPartition, 0, "", ""};
}

std::string UnreadableFileSystemText(const std::string& name, const OpenResult& result) {
    if (result.status != OpenStatus::NotRecognised) return "";
    if (result.fileSystem.empty() || IsReadableFileSystem(result.fileSystem)) return "";
    return name + " holds a file system of type " + result.fileSystem +
           ", which this program does not read (it reads FAT12, FAT16, FAT32, exFAT and NTFS).";
}

void ShowOpenFailed(RecoveryContext& ctx) {
    ctx.frontend->message(kOpenFailedText, "Error", Icon::Error, Buttons::Ok);
}

}  // namespace rekovo
