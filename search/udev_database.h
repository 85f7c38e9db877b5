#pragma once
// What udev recorded about a block device in its database (/run/udev/data,
// readable by everyone): file system, label, serial, model. Reading it opens
// no device, so it works without the rights to read the device itself.

#include <map>
#include <string>

namespace rekovo {

constexpr const char* kUdevDataFolder = "/run/udev/data";

struct UdevRecord {
    std::string fsType, fsVersion, fsLabel, fsUuid;
    std::string model, vendor, serial, bus;
    bool empty() const {
        return fsType.empty() && model.empty() && vendor.empty() && serial.empty();
    }
};

// The E: properties of the file "b" + devNumbers ("8:1") in `folder`.
std::map<std::string, std::string> ReadUdevProperties(const std::string& folder,
                                                      const std::string& devNumbers);

// The fields the drive and disk lists use; empty when udev has no record.
UdevRecord ReadUdevRecord(const std::string& folder, const std::string& devNumbers);

// udev's \xHH escapes (ID_FS_LABEL_ENC, ID_MODEL_ENC) as the bytes they stand for.
std::string DecodeUdevText(const std::string& text);

}  // namespace rekovo
