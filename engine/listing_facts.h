#pragma once
// What is known about a listing being partial: a scan of a volume that runs
// past the end of its image or device, a scan or a search the user stopped.
// Both front ends show the same lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rekovo {

struct RecoveryContext;

extern const char* const kScanStoppedText;    // "Scanning was stopped: the list is partial."
extern const char* const kSearchStoppedText;  // "Searching was stopped: the list is partial."

// How far a volume runs past the end of what holds it.
struct VolumeCutShort {
    uint64_t bytes = 0;   // 0 when the whole volume is there
    bool onImage = true;  // held by an image file, else by a block device
};

// What the last scan says about its own tree.
struct ScanFacts {
    VolumeCutShort cutShort;
    bool stoppedByUser = false;
};

// The loaded volume (ctx.volume, a found drive's too) against the opened
// device's size.
VolumeCutShort CutShortOfLoadedVolume(const RecoveryContext& ctx);

// The volume of the image at `path`, opened read-only on its own; nothing
// for a path that is not a readable volume image.
VolumeCutShort CutShortOfImage(const std::string& path);

// Found drive `index` of the last search against the disk still open.
VolumeCutShort CutShortOfFoundDrive(const RecoveryContext& ctx, size_t index);

// "The volume runs 12.0 MB past the end of the image: items there cannot be
// read."; empty when nothing is cut.
std::string CutShortText(const VolumeCutShort& cut);

// The lines that tell the scan's list is partial, in the order shown; none
// for a whole list.
std::vector<std::string> ScanNotes(const ScanFacts& facts);

}  // namespace rekovo
