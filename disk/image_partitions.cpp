/*
 * Lists the partitions inside a disk image in two passes: libblkid reads the partition table
 * through one probe, then each range that was kept is probed for its file system. Listing by path
 * goes through the same reader. A file that cannot be opened gives an empty list, just as an image
 * without a table does.
 */
#include "disk/image_partitions.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "disk/volume_probe.h"

namespace rekovo {

std::vector<ImagePartition> ReadImagePartitions(int fd, uint64_t imageBytes) {
    std::vector<ImagePartition> partitions;
    blkid_probe probe = blkid_new_probe();
    if (!probe) return partitions;
    if (blkid_probe_set_device(probe, fd, 0, static_cast<blkid_loff_t>(imageBytes)) == 0 &&
        blkid_probe_set_sectorsize(probe, kImagePartitionSectorBytes) == 0) {
        // A new probe looks for superblocks and not for partitions by default; only the table is
        // wanted here.
        blkid_probe_enable_superblocks(probe, 0);
        blkid_probe_enable_partitions(probe, 1);
        // 0 means something was found; both "nothing" and an error end as a count of 0.
        blkid_partlist list =
            blkid_do_safeprobe(probe) == 0 ? blkid_probe_get_partitions(probe) : nullptr;
        const int count = list ? blkid_partlist_numof_partitions(list) : 0;
        for (int i = 0; i < count; ++i) {
            blkid_partition part = blkid_partlist_get_partition(list, i);
            if (!part || blkid_partition_is_extended(part)) continue;
            // libblkid gives start and size in 512-byte sectors: start 2048 becomes byte 1048576.
            const blkid_loff_t start = blkid_partition_get_start(part);
            const blkid_loff_t sectors = blkid_partition_get_size(part);
            if (start <= 0 || sectors <= 0) continue;
            ImagePartition p;
            p.number = static_cast<uint32_t>(blkid_partition_get_partno(part));
            p.startBytes = static_cast<uint64_t>(start) * kImagePartitionSectorBytes;
            // Has to come before the subtraction below, which would wrap for a start past the end.
            if (p.startBytes >= imageBytes) continue;
            // A table may claim more than a cut image holds.
            p.sizeBytes = std::min(static_cast<uint64_t>(sectors) * kImagePartitionSectorBytes,
                                   imageBytes - p.startBytes);
            partitions.push_back(p);
        }
    }
    blkid_free_probe(probe);
    for (ImagePartition& p : partitions) {
        const ProbedVolume volume = ProbeRange(fd, p.startBytes, p.sizeBytes);
        p.fileSystem = volume.fileSystem;
        p.label = volume.label;
        p.serial = volume.serial;
    }
    return partitions;
}

std::vector<ImagePartition> ListImagePartitions(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    std::vector<ImagePartition> partitions;
    // st_size is the length of a regular file only, so a device node gives an empty list.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        partitions = ReadImagePartitions(fd, static_cast<uint64_t>(info.st_size));
    close(fd);
    return partitions;
}

std::string ImagePartitionName(const std::string& image, uint32_t number) {
    return image + ", partition " + std::to_string(number);
}

}  // namespace rekovo
