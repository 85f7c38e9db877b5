#include "output/source_guard.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

std::string DeviceFolder(dev_t device, const std::string& sysfsRoot) {
    return sysfsRoot + "/dev/block/" + std::to_string(major(device)) + ":" +
           std::to_string(minor(device));
}

// "MAJ:MIN" in a sysfs dev file, or false.
bool ReadDevFile(const std::string& path, dev_t& device) {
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
    if (path.empty() || path[0] != '/' || stat(path.c_str(), &info) != 0 || !S_ISBLK(info.st_mode))
        return false;
    device = info.st_rdev;
    return true;
}

bool IsInside(const std::string& path, const std::string& folder) {
    if (folder == "/") return true;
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
        if (!found.insert(next).second) continue;
        std::string folder = DeviceFolder(next, sysfsRoot);
        dev_t related = 0;
        if (ReadDevFile(folder + "/../dev", related)) pending.push_back(related);
        for (const std::string& slave : FolderEntries(folder + "/slaves"))
            if (ReadDevFile(folder + "/slaves/" + slave + "/dev", related)) pending.push_back(related);
    }
    return found;
}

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
        while (fields >> field && field != "-") {
        }
        std::string type, mountSource;
        fields >> type >> mountSource;
        unsigned maj = 0, min = 0;
        bool onSource = std::sscanf(numbers.c_str(), "%u:%u", &maj, &min) == 2 &&
                        DeviceOnSource(makedev(maj, min), source, sysfsRoot);
        dev_t named = 0;
        if (!onSource && BlockDeviceOf(Unescape(mountSource), named))
            onSource = DeviceOnSource(named, source, sysfsRoot);
        if (onSource) points.push_back(Unescape(point));
    }
    return points;
}

std::string CheckDestination(const std::string& destination, const std::string& sourcePath) {
    dev_t source = 0;
    if (!BlockDeviceOf(sourcePath, source)) return "";
    struct stat info {};
    if (stat(destination.c_str(), &info) == 0 && DeviceOnSource(info.st_dev, source, "/sys"))
        return kOnSourceText;
    char resolved[PATH_MAX];
    if (!realpath(destination.c_str(), resolved)) return "";
    std::ifstream in("/proc/self/mountinfo");
    std::string mountinfo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& point : MountPointsOnSource(mountinfo, source, "/sys"))
        if (IsInside(resolved, point)) return kOnSourceText;
    return "";
}

}  // namespace rekovo
