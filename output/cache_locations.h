#pragma once
// Where a burn may keep its cache: the writable mounted file systems of this
// machine, without pseudo file systems, read-only mounts, optical drives and
// whatever lies on the source being recovered.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "output/mount_table.h"

namespace rekovo {

struct CacheLocation {
    std::string mountPoint;
    std::string label;  // the file system's label, "" when it has none
    dev_t device = 0;
};

// The list's text of a location: the mount point, a blank and the label in
// square brackets, e.g. "/media/usb [BACKUP]".
std::string CacheLocationText(const CacheLocation& location);

// True for file systems that hold no user data (proc, sysfs, cgroup, ...)
// and for the RAM file systems the system keeps under /dev, /run and /sys.
bool IsPseudoFileSystem(const MountEntry& entry);

// True for CD/DVD file systems and for mounts of an optical drive.
bool IsOpticalMount(const MountEntry& entry);

// The cache locations among `mounts`, sorted by mount point: one per file
// system (its mount of the whole file system, the first one listed), with
// its label from `labels` (by device number). `onSource` says whether a
// mount point lies on the source.
std::vector<CacheLocation> CacheLocationsFrom(
    const std::vector<MountEntry>& mounts, const std::map<dev_t, std::string>& labels,
    const std::function<bool(const std::string& mountPoint)>& onSource);

// The file system labels udev lists in `byLabelFolder` (/dev/disk/by-label),
// by the device number their links lead to.
std::map<dev_t, std::string> FileSystemLabels(const std::string& byLabelFolder);

// The cache locations of this machine for a save from `sourcePath`.
std::vector<CacheLocation> ListCacheLocations(const std::string& sourcePath);

// The free-space check of a chosen cache location: Insufficient when the
// space this user may fill there is smaller than `neededBytes`.
enum class CacheSpace { Enough, Insufficient, Unknown };
CacheSpace CheckCacheSpace(const std::string& mountPoint, uint64_t neededBytes);

// Where a burn makes its cache folder on the cache drive mounted at
// `mountPoint`: `temporaryFolder` when it lies on that file system (a user
// may not write to the root of it), else the mount point.
std::string CacheFolderParent(const std::string& mountPoint, const std::string& temporaryFolder);

extern const char* const
    kInsufficientCacheText;  // "Insufficient disk space to create temporary cache"

}  // namespace rekovo
