#include "output/cache_locations.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "output/source_guard.h"

namespace rekovo {

const char* const kInsufficientCacheText = "Insufficient disk space to create temporary cache";

namespace {

// SCSI CD-ROM drives (/dev/sr*) have this major number.
constexpr unsigned kCdromMajor = 11;

// The added slash keeps "/devices" from counting as below "/dev".
bool Below(const std::string& path, const std::string& folder) {
    return path == folder || path.rfind(folder + "/", 0) == 0;
}

// The mount and the file system under it have separate options; "ro" in either one prevents
// writing.
bool IsReadOnly(const MountEntry& entry) {
    return HasMountOption(entry.mountOptions, "ro") || HasMountOption(entry.superOptions, "ro");
}

// udev writes blanks and other special characters of a label as \xNN.
std::string UnescapeUdev(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // Needs all four characters of an escape, as in "MY\x20DISK", which becomes "MY DISK". An
        // incomplete one is copied as it stands.
        if (name.compare(i, 2, "\\x") == 0 && i + 3 < name.size() &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            // The loop's own step skips the fourth character.
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// Reads up to the end of the stream instead of asking for a size, since files in /proc report 0
// bytes. A file that cannot be opened gives "".
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string CacheLocationText(const CacheLocation& location) {
    return location.mountPoint + " [" + location.label + "]";
}

bool IsPseudoFileSystem(const MountEntry& entry) {
    static const std::set<std::string> kPseudo = {
        "proc",        "sysfs",          "devtmpfs",  "devpts", "cgroup",      "cgroup2",
        "securityfs",  "debugfs",        "tracefs",   "pstore", "bpf",         "mqueue",
        "hugetlbfs",   "configfs",       "fusectl",   "autofs", "binfmt_misc", "efivarfs",
        "rpc_pipefs",  "nsfs",           "selinuxfs", "nfsd",   "ramfs",       "squashfs",
        "fuse.portal", "fuse.gvfsd-fuse"};
    if (kPseudo.count(entry.fsType)) return true;
    if (entry.fsType != "tmpfs") return false;
    return Below(entry.mountPoint, "/dev") || Below(entry.mountPoint, "/run") ||
           Below(entry.mountPoint, "/sys") || Below(entry.mountPoint, "/proc");
}

// The device tests also catch a disc whose file system is neither iso9660 nor udf.
bool IsOpticalMount(const MountEntry& entry) {
    return entry.fsType == "iso9660" || entry.fsType == "udf" ||
           major(entry.device) == kCdromMajor || entry.source.rfind("/dev/sr", 0) == 0;
}

std::vector<CacheLocation> CacheLocationsFrom(
    const std::vector<MountEntry>& mounts, const std::map<dev_t, std::string>& labels,
    const std::function<bool(const std::string& mountPoint)>& onSource) {
    std::vector<CacheLocation> locations;
    std::set<dev_t> listed;
    for (const MountEntry& entry : mounts) {
        // A bind mount of a folder or a file is not a place of its own.
        if (entry.root != "/" || IsPseudoFileSystem(entry) || IsReadOnly(entry) ||
            IsOpticalMount(entry) || listed.count(entry.device))
            continue;
        if (onSource(entry.mountPoint)) continue;
        listed.insert(entry.device);
        auto label = labels.find(entry.device);
        locations.push_back(
            {entry.mountPoint, label == labels.end() ? "" : label->second, entry.device});
    }
    std::sort(
        locations.begin(), locations.end(),
        [](const CacheLocation& a, const CacheLocation& b) { return a.mountPoint < b.mountPoint; });
    return locations;
}

std::map<dev_t, std::string> FileSystemLabels(const std::string& byLabelFolder) {
    std::map<dev_t, std::string> labels;
    // With an error code, a missing folder gives an empty map instead of an exception.
    std::error_code error;
    for (const auto& link : std::filesystem::directory_iterator(byLabelFolder, error)) {
        struct stat info {};
        // stat follows the link to the device node. Its st_rdev is the number of the disk itself,
        // which the mount table also gives; st_dev would be that of the file system holding the
        // node.
        if (stat(link.path().c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) continue;
        labels[info.st_rdev] = UnescapeUdev(link.path().filename().string());
    }
    return labels;
}

std::vector<CacheLocation> ListCacheLocations(const std::string& sourcePath) {
    return CacheLocationsFrom(ParseMountInfo(ReadWhole("/proc/self/mountinfo")),
                              FileSystemLabels("/dev/disk/by-label"),
                              [&](const std::string& mountPoint) {
                                  // Any non-empty result of the destination check rules the mount
                                  // point out.
                                  return !CheckDestination(mountPoint, sourcePath).empty();
                              });
}

CacheSpace CheckCacheSpace(const std::string& mountPoint, uint64_t neededBytes) {
    struct statvfs space {};
    if (statvfs(mountPoint.c_str(), &space) != 0) return CacheSpace::Unknown;
    // f_bavail counts in units of f_frsize; f_bsize serves when that is 0. The need is rounded up:
    // 4097 bytes in blocks of 4096 take 2 blocks.
    const uint64_t blockBytes = space.f_frsize ? space.f_frsize : space.f_bsize;
    // Counted in blocks, so a huge file system cannot overflow the product.
    const uint64_t neededBlocks = neededBytes / blockBytes + (neededBytes % blockBytes ? 1 : 0);
    // f_bavail leaves out blocks reserved for privileged users. An exact fit is enough.
    return neededBlocks > space.f_bavail ? CacheSpace::Insufficient : CacheSpace::Enough;
}

std::string CacheFolderParent(const std::string& mountPoint, const std::string& temporaryFolder) {
    struct stat mount {};
    struct stat temporary {};
    if (stat(mountPoint.c_str(), &mount) == 0 && stat(temporaryFolder.c_str(), &temporary) == 0 &&
        mount.st_dev == temporary.st_dev)
        return temporaryFolder;
    return mountPoint;
}

}  // namespace rekovo
