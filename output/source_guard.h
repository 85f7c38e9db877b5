#pragma once
// Never write onto what is being recovered: a destination whose file system
// lives on the source device (the same partition, a partition of a whole
// disk being recovered, or a device stacked on either) is refused.

#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

namespace rekovo {

// `device` itself, the whole disk it is a partition of, and, through
// slaves/, every device it is stacked on, as /sys (at `sysfsRoot`) tells.
std::set<dev_t> UnderlyingDevices(dev_t device, const std::string& sysfsRoot);

// True when a file system on `device` would write to the block device `source`.
bool DeviceOnSource(dev_t device, dev_t source, const std::string& sysfsRoot);

// Mount points, from the text of /proc/self/mountinfo, of the file systems
// that lie on `source` (by their device number or their mount source).
std::vector<std::string> MountPointsOnSource(const std::string& mountinfo, dev_t source,
                                             const std::string& sysfsRoot);

// "" when saving into `destination` cannot touch `sourcePath`; otherwise the
// reason, for the user. Image files are never touched: they are only read.
std::string CheckDestination(const std::string& destination, const std::string& sourcePath);

}  // namespace rekovo
