#pragma once
// Opening a source read-only the way a desktop user can: directly when the
// rights allow, else through UDisks2, which hands over a read-only descriptor
// once polkit agrees. The reason for a failure is kept for the user.

#include <memory>
#include <string>

#include "disk/block_device.h"
#include "disk/udisks_client.h"

namespace rekovo {

struct ReadOnlyOpen {
    std::unique_ptr<FileBlockDevice> device;  // null on failure
    int error = 0;                            // errno of opening directly; 0 when that worked
    // Whether UDisks2 was asked (after EACCES or EPERM) and how it answered.
    bool askedUdisks = false;
    UdisksOpenResult udisks;
};

// Opens `path` read-only. After a permission error, asks UDisks2 for a
// descriptor of the same device.
ReadOnlyOpen OpenReadOnly(const std::string& path);

// The user's text for a failed OpenReadOnly: what went wrong and, for a
// permission error, what helps (run as root, the disk group, or udisks2).
std::string OpenProblemText(const std::string& path, const ReadOnlyOpen& result);

}  // namespace rekovo
