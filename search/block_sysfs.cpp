/*
 * Turns a folder of block device links into BlockEntry records by reading small text attributes
 * and joining them with udev's record for the same device numbers. ReadEntry first resolves a link
 * to its real device folder, because facts about the whole disk are read from the disk's folder
 * even for a partition. A missing attribute does not stop the listing; it reads as empty, 0 or
 * false. SysfsLogicalBlockSize takes the same route for a single device node.
 */
#include "search/block_sysfs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace rekovo {
namespace {

namespace fs = std::filesystem;

// The first line of a sysfs attribute without surrounding blanks, "" when
// it is missing.
std::string Attribute(const fs::path& folder, const std::string& name) {
    std::ifstream in(folder / name);
    std::string line;
    std::getline(in, line);
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const auto last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

uint64_t NumberAttribute(const fs::path& folder, const std::string& name) {
    const std::string text = Attribute(folder, name);
    // A sign, unit or inner blank gives 0, just as a missing file does, so callers cannot tell
    // these apart.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoull(text);
}

// Partition folders lie directly inside their disk's folder and hold a "partition" file, so one
// level is enough. A folder that cannot be opened counts as having none.
bool HasPartitionChildren(const fs::path& disk) {
    std::error_code error;
    for (const auto& child : fs::directory_iterator(disk, error))
        if (fs::exists(child.path() / "partition", error)) return true;
    return false;
}

BlockEntry ReadEntry(const fs::path& link, const std::string& devFolder,
                     const std::string& udevData) {
    BlockEntry e;
    e.name = link.filename().string();
    e.devicePath = (fs::path(devFolder) / e.name).string();
    std::error_code error;
    // Only the resolved path shows the parent disk and the buses above it.
    const fs::path self = fs::canonical(link, error);
    e.isPartition = fs::exists(self / "partition", error);
    // For a partition, .../sda/sda1 gives .../sda.
    const fs::path disk = e.isPartition ? self.parent_path() : self;
    e.devNumbers = Attribute(self, "dev");
    // sysfs counts sizes in 512-byte units whatever the sector size.
    e.sizeBytes = NumberAttribute(self, "size") * 512;
    e.logicalBlockSize =
        static_cast<uint32_t>(NumberAttribute(disk / "queue", "logical_block_size"));
    e.removable = Attribute(disk, "removable") == "1";
    // The resolved path names the buses on the way to the disk, with a component such as /usb1 for
    // a USB one.
    e.usb = disk.string().find("/usb") != std::string::npos;
    e.model = Attribute(disk / "device", "model");
    e.hasPartitions = !e.isPartition && HasPartitionChildren(disk);
    e.udev = ReadUdevRecord(udevData, e.devNumbers);
    if (e.model.empty()) e.model = e.udev.model;
    return e;
}

}  // namespace

std::vector<BlockEntry> ReadBlockEntries(const std::string& classBlock,
                                         const std::string& devFolder,
                                         const std::string& udevData) {
    std::vector<BlockEntry> entries;
    std::error_code error;
    for (const auto& link : fs::directory_iterator(classBlock, error))
        entries.push_back(ReadEntry(link.path(), devFolder, udevData));
    // Directory order is unspecified. Names compare character by character, so sda10 comes before
    // sda2.
    std::sort(entries.begin(), entries.end(),
              [](const BlockEntry& a, const BlockEntry& b) { return a.name < b.name; });
    return entries;
}

uint32_t SysfsLogicalBlockSize(const std::string& classBlock, const std::string& device) {
    std::error_code error;
    const std::string name = fs::path(device).filename().string();
    // A path ending in a slash has an empty file name, which would otherwise resolve to classBlock
    // itself.
    if (name.empty() || !fs::exists(fs::path(classBlock) / name, error)) return 0;
    fs::path self = fs::canonical(fs::path(classBlock) / name, error);
    if (error) return 0;
    if (fs::exists(self / "partition", error)) self = self.parent_path();
    return static_cast<uint32_t>(NumberAttribute(self / "queue", "logical_block_size"));
}

}  // namespace rekovo
