#pragma once
// The mounted file systems, as one line each of /proc/self/mountinfo tells.

#include <sys/types.h>

#include <string>
#include <vector>

namespace rekovo {

struct MountEntry {
    dev_t device = 0;  // st_dev of files on this file system
    std::string root;  // the folder of the file system mounted here ("/" for all of it)
    std::string mountPoint;
    std::string mountOptions;  // per-mount options, e.g. "rw,relatime"
    std::string fsType;        // e.g. "ext4", "vfat", "fuse.ntfs-3g"
    std::string source;        // e.g. "/dev/sdb1", "tmpfs"
    std::string superOptions;  // per-file-system options
};

// Every well-formed line of a mountinfo text, in order; a malformed line is
// skipped. Escaped characters (\040 for a blank) are decoded.
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// True when the comma-separated `options` hold `option` as a whole entry.
bool HasMountOption(const std::string& options, const std::string& option);

}  // namespace rekovo
