/*
 * Tries a plain open first and turns to UDisks2 only when that was refused for lack of rights.
 * Both outcomes are kept in one ReadOnlyOpen, from which the failure text is later put together.
 */
#include "disk/read_only_open.h"

#include <cerrno>
#include <cstring>

namespace rekovo {
namespace {

constexpr const char* kRightsRemedy =
    "run the program as root, or join the disk group (sudo usermod -aG disk $USER, then log in "
    "again)";

// Gives the second half of the failure text, without a full stop, as it is joined to the system's
// own error text.
std::string UdisksText(const UdisksOpenResult& udisks) {
    switch (udisks.status) {
        case UdisksOpenStatus::Opened:
            break;
        case UdisksOpenStatus::Unavailable:
            return std::string("UDisks2, which could give access, is not running. To read it, ") +
                   kRightsRemedy + ", or install and start udisks2 (sudo apt-get install udisks2)";
        case UdisksOpenStatus::UnknownDevice:
            return std::string("UDisks2 does not know it. To read it, ") + kRightsRemedy;
        case UdisksOpenStatus::Refused:
            return "UDisks2 was not allowed to give read access (" + udisks.message +
                   "). Give the password when asked, or " + kRightsRemedy;
        case UdisksOpenStatus::Failed:
            return "UDisks2 could not open it (" + udisks.message + "). To read it, " +
                   kRightsRemedy;
    }
    return "";
}

}  // namespace

ReadOnlyOpen OpenReadOnly(const std::string& path) {
    ReadOnlyOpen result;
    result.device = FileBlockDevice::open(path, &result.error);
    // Errors such as ENOENT return here, as a descriptor from UDisks2 is sought only for missing
    // rights.
    if (result.device || (result.error != EACCES && result.error != EPERM)) return result;
    result.askedUdisks = true;
    result.udisks = OpenThroughUdisks(path);
    if (result.udisks.status != UdisksOpenStatus::Opened) return result;
    int error = 0;
    // result.error keeps the errno of the direct attempt even when this succeeds, so callers must
    // test device, not error.
    result.device = FileBlockDevice::adopt(result.udisks.fd, &error);
    result.udisks.fd = -1;  // adopted, or closed on failure
    if (!result.device) {
        result.udisks.status = UdisksOpenStatus::Failed;
        result.udisks.message = std::strerror(error);
    }
    return result;
}

std::string OpenProblemText(const std::string& path, const ReadOnlyOpen& result) {
    std::string text = path + ": " + std::strerror(result.error);
    // A path refused with EACCES and unknown to the service reads "path: Permission denied;
    // UDisks2 does not know it. To read it, ..."; a plain ENOENT ends after the system's text.
    if (result.askedUdisks)
        text += "; " + UdisksText(result.udisks);
    else if (result.error == EACCES || result.error == EPERM)
        text += std::string("; to read it, ") + kRightsRemedy;
    return text;
}

}  // namespace rekovo
