/*
 * Turns the result of OpenVolume into true, or false with one line of text that names the path.
 * Nothing is printed here, so the caller decides where the text goes. The system's error number
 * matters only when the volume could not be opened; an unrecognised file system gets a fixed text.
 */
#include "cli/open_source.h"

#include <cerrno>
#include <cstring>

#include "cli/commands.h"
#include "engine/open_volume.h"

namespace rekovo::cli {
namespace {

std::string CannotOpenText(const std::string& path, int error) {
    if (error == EISDIR) return path + " is a folder, not a volume or disk image";
    if (error == ENODATA) return path + " is empty";
    std::string text = path + ": " + std::strerror(error);
    // Both codes mean missing rights, so the hint follows the system's own words.
    if (error == EACCES || error == EPERM) text += "; " + std::string(kRawDeviceRights);
    return text;
}

}  // namespace

bool OpenSource(RecoveryContext& ctx, const std::string& path, std::string& error) {
    const OpenResult result = OpenVolume(ctx, path);
    switch (result.status) {
        case OpenStatus::Opened:
            return true;
        case OpenStatus::CannotOpen:
            error = CannotOpenText(path, result.error);
            break;
        case OpenStatus::NotRecognised:
            error = path +
                    " is not a FAT12, FAT16, FAT32, exFAT or NTFS volume (for a whole disk, search it for lost "
                    "partitions)";
            break;
    }
    return false;
}

}  // namespace rekovo::cli
