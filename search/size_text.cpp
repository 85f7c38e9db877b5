/*
 * Turns byte counts into the texts of the drive and disk lists. Drive sizes go through SizeText,
 * which picks the unit from the exact byte count, while DiskLabel picks it from a rounded float.
 */
#include "search/size_text.h"

#include <cstdio>

namespace rekovo {
namespace {

constexpr uint64_t kMiB = 0x100000;
constexpr uint64_t kGiB = 0x40000000;

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string SizeText(uint64_t bytes, double kilobytes) {
    if (bytes < kMiB) return Format("%-.2f KB", kilobytes);
    if (bytes < kGiB) return Format("%-.2f MB", static_cast<double>(bytes) / 1048576.0);
    return Format("%-.2f GB", static_cast<double>(bytes) / 1073741824.0);
}

}  // namespace

std::string MountedDriveSizeText(uint64_t bytes) {
    // The integer division drops the fraction before the conversion: 1536 bytes give 1.00 KB here
    // and 1.50 KB from FoundDriveSizeText.
    return SizeText(bytes, static_cast<double>(bytes / 1024));
}

std::string FoundDriveSizeText(uint64_t bytes) {
    return SizeText(bytes, static_cast<double>(bytes) / 1024.0);
}

std::string DiskLabel(const std::string& model, uint64_t bytes) {
    // A float holds 24 significant bits, so a size just under the limit can round up to it:
    // 1073741823 bytes become 1.0f and read 1.00 GB.
    const float gigabytes = static_cast<float>(bytes) * (1.0f / 1073741824.0f);
    const float megabytes = static_cast<float>(bytes) * (1.0f / 1048576.0f);
    char text[64];
    if (gigabytes < 1.0f)
        std::snprintf(text, sizeof text, "(%.2f MB)", static_cast<double>(megabytes));
    else
        std::snprintf(text, sizeof text, "(%.2f GB)", static_cast<double>(gigabytes));
    // A disk that reports no model (an image, a loop device) shows its size alone.
    return model.empty() ? text : model + " " + text;
}

}  // namespace rekovo
