/*
 * Formats the context's totals and ticked counters as labelled lines, the counts through CountLine
 * and the byte sums through TotalsSizeText. The counters are read as they stand, so a change of
 * ticks must be recounted first.
 */
#include "browse/totals_text.h"

#include <cstdio>

#include "engine/context/recovery_context.h"

namespace rekovo {
namespace {

// `text` holds "%1" where the count goes.
std::string CountLine(const std::string& text, uint64_t count) {
    std::string line = text;
    // A text without the marker would make replace throw std::out_of_range.
    line.replace(line.find("%1"), 2, std::to_string(count));
    return line;
}

}  // namespace

std::string TotalsSizeText(uint64_t bytes) {
    double value;
    const char* unit;
    // 1536 bytes give " [1.50 KB]"; 1048575 is still below the limit and gives " [1024.00 KB]".
    if (bytes < 0x100000) {
        value = static_cast<double>(bytes) / 1024;
        unit = "KB";
    } else if (bytes < 0x40000000) {
        value = static_cast<double>(bytes) / 1048576;
        unit = "MB";
    } else {
        value = static_cast<double>(bytes) / 1073741824;
        unit = "GB";
    }
    char text[64];
    std::snprintf(text, sizeof text, " [%-.2f %s]", value, unit);
    return text;
}

TotalsLines TotalsText(const RecoveryContext& ctx) {
    return TotalsLines{
        CountLine("Total File(s)      : [%1]", ctx.totalFileCount),
        CountLine("Total Folder(s) : [%1]", ctx.totalFolderCount),
        "Total Data        :" + TotalsSizeText(ctx.totalBytes),
        CountLine("Selected File(s)      : [%1]", ctx.tickedFileCount),
        CountLine("Selected Folder(s) : [%1]", ctx.tickedFolderCount),
        "Selected Data        :" + TotalsSizeText(ctx.tickedBytes),
    };
}

}  // namespace rekovo
