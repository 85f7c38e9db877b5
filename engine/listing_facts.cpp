/*
 * Measures how far a volume reaches past the end of its device or image and words that, and a
 * stopped scan, for the user. The CutShortOf... functions differ in where the volume comes from,
 * but share one calculation; CutShortText turns its result into a sentence, and ScanNotes collects
 * the lines for a scan. A zero byte count stands both for a whole volume and for one that could
 * not be measured, and gives no text.
 */
#include "engine/listing_facts.h"

#include <sys/stat.h>

#include <cstdio>

#include "engine/context/recovery_context.h"
#include "engine/open_volume.h"
#include "frontend/quiet_frontend.h"

namespace rekovo {

const char* const kScanStoppedText = "Scanning was stopped: the list is partial.";
const char* const kSearchStoppedText = "Searching was stopped: the list is partial.";

namespace {

VolumeCutShort CutShortOf(const VolumeInfo& v, const BlockDevice& device) {
    // An NTFS boot sector counts the sectors before its backup copy, which
    // an image may lack without losing any item.
    const uint64_t end = (v.partitionStartLba + v.totalSectors) * v.bytesPerSector;
    // Start 2048 and 204800 sectors of 512 bytes end at 105906176; an image of 104857600 bytes is
    // then 1048576 short, shown as "1.0 MB". A logical sector size of 0 is what marks the device
    // as an image.
    const uint64_t size = device.sizeBytes();
    return {end > size ? end - size : 0, device.logicalSectorSize() == 0};
}

// "12.0 MB": one decimal, in the unit the size texts use.
std::string AmountText(uint64_t bytes) {
    // Room enough for the largest amount: 2^64 bytes print as "17179869184.0 GB", 16 characters.
    char text[32];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else if (bytes < 0x100000)
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024);
    else if (bytes < 0x40000000)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1048576);
    else
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1073741824);
    return text;
}

}  // namespace

VolumeCutShort CutShortOfLoadedVolume(const RecoveryContext& ctx) {
    if (!ctx.deviceHandle) return {};
    return CutShortOf(ctx.volume, *ctx.deviceHandle);
}

VolumeCutShort CutShortOfImage(const std::string& path) {
    // Only image files: a click in the drive list must not open raw devices.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    QuietFrontend quiet;
    // A context of its own leaves the caller's open device and tree alone. It is declared after
    // `quiet`, so it is destroyed first and its frontend pointer holds to the end.
    RecoveryContext ctx;
    ctx.frontend = &quiet;
    if (OpenVolume(ctx, path).status != OpenStatus::Opened) return {};
    return CutShortOfLoadedVolume(ctx);
}

VolumeCutShort CutShortOfFoundDrive(const RecoveryContext& ctx, size_t index) {
    if (!ctx.deviceHandle || index >= ctx.foundDrives.size()) return {};
    return CutShortOf(ctx.foundDrives[index], *ctx.deviceHandle);
}

std::string CutShortText(const VolumeCutShort& cut) {
    if (cut.bytes == 0) return "";
    return "The volume runs " + AmountText(cut.bytes) + " past the end of the " +
           (cut.onImage ? "image" : "device") + ": items there cannot be read.";
}

std::vector<std::string> ScanNotes(const ScanFacts& facts) {
    std::vector<std::string> notes;
    if (facts.stoppedByUser) notes.push_back(kScanStoppedText);
    if (facts.cutShort.bytes != 0) notes.push_back(CutShortText(facts.cutShort));
    return notes;
}

}  // namespace rekovo
