/*
 * Decides whether saving into a folder would write onto the drive or image being recovered, and
 * returns a refusal text if so. CheckDestination turns the source path into a SourceIdentity of
 * device numbers and inodes, then tries three tests in order: the device the folder is on, the
 * mount table, and, for a FUSE mount, other processes holding the source open for writing. The
 * device tests walk sysfs from the destination downwards, through partitions, stacked devices and
 * loop backing files, until something matches the identity. No state is kept between calls, and
 * the sysfs and proc roots are parameters except in CheckDestination, which fixes them.
 */
#include "output/source_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace rekovo {
namespace {

const char* const kOnSourceText =
    "The destination folder lies on the drive being recovered. Saving there could overwrite "
    "the data being recovered; please choose a folder on another drive.";
// Worded less firmly than the text above because it answers circumstantial evidence: a FUSE
// destination plus some other writer on the source, with no proven link between the two.
const char* const kInUseText =
    "The drive being recovered seems to be mounted or in use by another program, and the "
    "destination folder may lie on it. Please unmount the drive being recovered first, or "
    "choose a folder on another drive.";

// Loop devices inside loop devices: deeper than this is not followed.
constexpr int kMaxBackingDepth = 8;

std::string DeviceFolder(dev_t device, const std::string& sysfsRoot) {
    return sysfsRoot + "/dev/block/" + std::to_string(major(device)) + ":" +
           std::to_string(minor(device));
}

// "MAJ:MIN" in a sysfs dev file, or false.
bool ReadDevFile(const std::string& path, dev_t& device) {
    // The file holds text such as "8:1". `device` is assigned only after both numbers and the
    // colon have parsed, so on failure the caller's value is untouched.
    std::ifstream in(path);
    unsigned maj = 0, min = 0;
    char colon = 0;
    if (!(in >> maj >> colon >> min) || colon != ':') return false;
    device = makedev(maj, min);
    return true;
}

std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    // A folder that cannot be opened counts as empty. Callers rely on this for devices without
    // slaves/ and for processes whose fd folder is unreadable or already gone.
    if (!dir) return names;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

// mountinfo writes blanks and the like as \ooo.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // "\040" is octal 32, a blank. Three characters must follow the backslash, otherwise it is
        // copied as it stands; the skip of 3 plus the loop's own step passes all four characters.
        if (text[i] == '\\' && i + 3 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool BlockDeviceOf(const std::string& path, dev_t& device) {
    struct stat info {};
    // Mount sources such as "tmpfs" or "proc" are not paths; without the leading slash test they
    // would be looked up in the current directory.
    if (path.empty() || path[0] != '/' || stat(path.c_str(), &info) != 0 || !S_ISBLK(info.st_mode))
        return false;
    // st_rdev is the device the node stands for; st_dev would be the file system that holds the
    // node.
    device = info.st_rdev;
    return true;
}

bool IsInside(const std::string& path, const std::string& folder) {
    // Needs its own case: for "/home" the character after the one-byte prefix is 'h', not a slash,
    // so the test below would fail.
    if (folder == "/") return true;
    // The slash test keeps "/mnt/ab" from counting as inside "/mnt/a".
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

std::set<dev_t> UnderlyingDevices(dev_t device, const std::string& sysfsRoot) {
    std::set<dev_t> found;
    std::vector<dev_t> pending{device};
    while (!pending.empty()) {
        dev_t next = pending.back();
        pending.pop_back();
        // A device reached by two routes is expanded once, which also guarantees that the loop
        // ends.
        if (!found.insert(next).second) continue;
        std::string folder = DeviceFolder(next, sysfsRoot);
        dev_t related = 0;
        // The MAJ:MIN entry is a symbolic link into the device tree, so ".." is the parent of the
        // real device folder. For partition 8:1 that is disk 8:0; above a whole disk there is no
        // dev file and nothing is added.
        if (ReadDevFile(folder + "/../dev", related)) pending.push_back(related);
        for (const std::string& slave : FolderEntries(folder + "/slaves"))
            if (ReadDevFile(folder + "/slaves/" + slave + "/dev", related))
                pending.push_back(related);
    }
    return found;
}

// Follows partitions and slaves only. Loop backing files are left to BackedBySource.
bool DeviceOnSource(dev_t device, dev_t source, const std::string& sysfsRoot) {
    return UnderlyingDevices(device, sysfsRoot).count(source) != 0;
}

std::vector<std::string> MountPointsOnSource(const std::string& mountinfo, dev_t source,
                                             const std::string& sysfsRoot) {
    std::vector<std::string> points;
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point, field;
        if (!(fields >> id >> parent >> numbers >> root >> point)) continue;
        // The number of optional fields before the lone "-" varies, so the type and mount source
        // can only be found by skipping to it.
        while (fields >> field && field != "-") {
        }
        std::string type, mountSource;
        fields >> type >> mountSource;
        unsigned maj = 0, min = 0;
        bool onSource = std::sscanf(numbers.c_str(), "%u:%u", &maj, &min) == 2 &&
                        DeviceOnSource(makedev(maj, min), source, sysfsRoot);
        dev_t named = 0;
        // Some file systems, btrfs among them, report an anonymous device number that has no block
        // device in sysfs; the device node named as mount source is then the only lead.
        if (!onSource && BlockDeviceOf(Unescape(mountSource), named))
            onSource = DeviceOnSource(named, source, sysfsRoot);
        if (onSource) points.push_back(Unescape(point));
    }
    return points;
}

namespace {

// The backing file of a loop device, "" for any other device.
std::string LoopBackingFile(dev_t device, const std::string& sysfsRoot) {
    std::ifstream in(DeviceFolder(device, sysfsRoot) + "/loop/backing_file");
    std::string path;
    std::getline(in, path);
    return path;
}

// The device whose backing file holds `device`: the whole disk for a
// partition (a partition of a loop device has no loop/ of its own), else
// the device itself. The disk is not added to the source: the other
// partitions of a disk are fine destinations (but a loop device's backing
// file is the source as a whole).
dev_t BackedDevice(dev_t device, const std::string& sysfsRoot) {
    const std::string folder = DeviceFolder(device, sysfsRoot);
    dev_t disk = 0;
    // Only a partition's folder has a "partition" file. If the disk's number cannot be read, the
    // partition itself is returned.
    if (access((folder + "/partition").c_str(), F_OK) == 0 && ReadDevFile(folder + "/../dev", disk))
        return disk;
    return device;
}

void AddIdentity(const std::string& path, SourceIdentity& identity, const std::string& sysfsRoot,
                 int depth) {
    struct stat info {};
    if (depth > kMaxBackingDepth || stat(path.c_str(), &info) != 0) return;
    if (S_ISREG(info.st_mode)) {
        identity.files.emplace_back(info.st_dev, info.st_ino);
    } else if (S_ISBLK(info.st_mode) && identity.devices.insert(info.st_rdev).second) {
        std::string backing = LoopBackingFile(BackedDevice(info.st_rdev, sysfsRoot), sysfsRoot);
        if (!backing.empty()) AddIdentity(backing, identity, sysfsRoot, depth + 1);
    }
}

bool BackedBySource(dev_t device, const SourceIdentity& source, const std::string& sysfsRoot,
                    int depth) {
    if (depth > kMaxBackingDepth) return false;
    // The set includes `device` itself. With source sda1, a destination on sda2 yields {sda2, sda}
    // and does not match; with source sda it does.
    for (dev_t under : UnderlyingDevices(device, sysfsRoot)) {
        if (source.devices.count(under)) return true;
        std::string backing = LoopBackingFile(under, sysfsRoot);
        struct stat info {};
        if (backing.empty() || stat(backing.c_str(), &info) != 0) continue;
        // Comparing device and inode recognises the image under another name or through a hard
        // link.
        if (S_ISREG(info.st_mode)) {
            for (const auto& [dev, ino] : source.files)
                if (info.st_dev == dev && info.st_ino == ino) return true;
        } else if (S_ISBLK(info.st_mode) &&
                   BackedBySource(info.st_rdev, source, sysfsRoot, depth + 1)) {
            return true;
        }
    }
    return false;
}

// The open file `fdPath` (a /proc/PID/fd entry) is the source or lies on it.
bool IsSource(const std::string& fdPath, const SourceIdentity& source,
              const std::string& sysfsRoot) {
    struct stat info {};
    // stat follows the fd entry to the open file itself. A descriptor closed in the meantime fails
    // here and counts as no match.
    if (stat(fdPath.c_str(), &info) != 0) return false;
    if (S_ISREG(info.st_mode)) {
        for (const auto& [dev, ino] : source.files)
            if (info.st_dev == dev && info.st_ino == ino) return true;
        return false;
    }
    return S_ISBLK(info.st_mode) && DeviceBackedBySource(info.st_rdev, source, sysfsRoot);
}

// The "flags:" line of /proc/PID/fdinfo/FD asks for writing.
bool OpenForWriting(const std::string& fdinfoPath) {
    std::ifstream in(fdinfoPath);
    std::string key;
    while (in >> key) {
        if (key != "flags:") continue;
        std::string octal;
        in >> octal;
        // The value is octal and the access mode is a masked field: 0100002 leaves 2, O_RDWR, so
        // true; 0100000 leaves O_RDONLY, so false.
        return (std::strtoul(octal.c_str(), nullptr, 8) & O_ACCMODE) != O_RDONLY;
    }
    return false;
}

bool IsNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file-system type of the mount whose device number is `device`.
std::string MountTypeOf(const std::string& mountinfo, dev_t device) {
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, field;
        if (!(fields >> id >> parent >> numbers)) continue;
        unsigned maj = 0, min = 0;
        if (std::sscanf(numbers.c_str(), "%u:%u", &maj, &min) != 2 || makedev(maj, min) != device)
            continue;
        while (fields >> field && field != "-") {
        }
        std::string type;
        fields >> type;
        return type;
    }
    return "";
}

}  // namespace

SourceIdentity IdentifySource(const std::string& sourcePath, const std::string& sysfsRoot) {
    SourceIdentity identity;
    AddIdentity(sourcePath, identity, sysfsRoot, 0);
    return identity;
}

bool DeviceBackedBySource(dev_t device, const SourceIdentity& source,
                          const std::string& sysfsRoot) {
    return BackedBySource(device, source, sysfsRoot, 0);
}

bool SourceOpenForWriting(const SourceIdentity& source, const std::string& procRoot,
                          const std::string& sysfsRoot) {
    const std::string self = std::to_string(getpid());
    for (const std::string& pid : FolderEntries(procRoot)) {
        // /proc also holds entries that are not processes, hence the number test. Skipping our own
        // pid keeps this program's handles on the source from raising the alarm.
        if (!IsNumber(pid) || pid == self) continue;
        const std::string process = procRoot + "/" + pid;
        for (const std::string& fd : FolderEntries(process + "/fd"))
            if (IsSource(process + "/fd/" + fd, source, sysfsRoot) &&
                OpenForWriting(process + "/fdinfo/" + fd))
                return true;
    }
    return false;
}

std::string NearestExistingFolder(std::string path) {
    struct stat info {};
    while (!path.empty() && stat(path.c_str(), &info) != 0) {
        // Searching from the second-last character steps over one trailing slash: "/a/b/" becomes
        // "/a", not "/a/b". A relative "a/b" shrinks to "a" and then finds no slash, giving ".".
        const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
        if (slash == std::string::npos) return ".";
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return path;
}

std::string CheckDestination(const std::string& wanted, const std::string& sourcePath) {
    SourceIdentity source = IdentifySource(sourcePath, "/sys");
    // With no device or regular file identified there is nothing to compare against, and the
    // destination is accepted.
    if (source.devices.empty() && source.files.empty()) return "";
    const std::string destination = NearestExistingFolder(wanted);
    struct stat info {};
    if (stat(destination.c_str(), &info) == 0 && DeviceBackedBySource(info.st_dev, source, "/sys"))
        return kOnSourceText;
    std::string mountinfo = ReadWhole("/proc/self/mountinfo");
    char resolved[PATH_MAX];
    // Mount points are absolute, so symbolic links and ".." must be resolved before the prefix
    // comparison. For a plain image file the device set is empty and this test finds nothing.
    if (realpath(destination.c_str(), resolved)) {
        for (dev_t device : source.devices)
            for (const std::string& point : MountPointsOnSource(mountinfo, device, "/sys"))
                if (IsInside(resolved, point)) return kOnSourceText;
    }
    // rfind from position 0 is a prefix test, so "fuse", "fuseblk" and "fuse.sshfs" all qualify.
    // The scan over every process comes last and runs only for such mounts.
    if (MountTypeOf(mountinfo, info.st_dev).rfind("fuse", 0) == 0 &&
        SourceOpenForWriting(source, "/proc", "/sys"))
        return kInUseText;
    return "";
}

}  // namespace rekovo
