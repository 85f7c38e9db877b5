#pragma once
// Never write onto what is being recovered: a destination whose file system
// lives on the source (the same partition, a partition of a whole disk being
// recovered, a device stacked on either, a loop device over the source image,
// a FUSE driver writing to it) is refused.

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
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

// What the source is on this machine: the block devices that are it (the
// device itself, or the loop devices' backing devices) and the regular
// files that are it (an image, or the backing file of a loop device, or of
// the loop device a partition is on).
struct SourceIdentity {
    std::set<dev_t> devices;
    std::vector<std::pair<dev_t, ino_t>> files;  // device and inode
};

SourceIdentity IdentifySource(const std::string& sourcePath, const std::string& sysfsRoot);

// True when a file system on the block device `device` writes to the
// source: the source itself, a device stacked on it (partition, device
// mapper, md) or a loop device whose backing file is the source, at any depth.
bool DeviceBackedBySource(dev_t device, const SourceIdentity& source, const std::string& sysfsRoot);

// True when a process (this one aside) has the source, or a device backed
// by it, open for writing, as /proc (at `procRoot`) tells.
bool SourceOpenForWriting(const SourceIdentity& source, const std::string& procRoot,
                          const std::string& sysfsRoot);

// `path` if it exists, else its nearest existing ancestor ("." for a
// relative path none of whose folders exist): a folder still to be made
// will be made there, so that is the file system to check.
std::string NearestExistingFolder(std::string path);

// "" when saving into `destination` cannot touch `sourcePath`; otherwise the
// reason, for the user. The destination is refused when its file system is
// backed by the source (by device and inode, not by name), and when it is a
// FUSE file system while another process writes to the source, as a FUSE
// driver serving the source would. A folder beside an image file is fine.
std::string CheckDestination(const std::string& destination, const std::string& sourcePath);

}  // namespace rekovo
