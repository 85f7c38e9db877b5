/*
 * Splits mountinfo text into entries and searches comma-separated option lists. ParseMountInfo
 * hands each line to ParseLine, which fills a fresh MountEntry and reports whether the line was
 * well formed; a half-filled entry is dropped.
 */
#include "output/mount_table.h"

#include <sys/sysmacros.h>

#include <sstream>

namespace rekovo {
namespace {

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// mountinfo writes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash without three octal digits after it is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && IsOctal(text[i + 1]) &&
            IsOctal(text[i + 2]) && IsOctal(text[i + 3])) {
            // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a blank.
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                     (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "major:minor" into a device number.
bool ParseDevice(const std::string& text, dev_t& device) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    if (text.find_first_not_of("0123456789:") != std::string::npos) return false;
    // Nine digits fit an unsigned long even where it has 32 bits, so std::stoul does not overflow.
    if (colon > 9 || text.size() - colon - 1 > 9) return false;
    device = makedev(std::stoul(text.substr(0, colon)), std::stoul(text.substr(colon + 1)));
    return true;
}

// One line: ID parent major:minor root mount-point options [optional...] - type source super.
bool ParseLine(const std::string& line, MountEntry& entry) {
    std::istringstream fields(line);
    std::string id, parent, device;
    if (!(fields >> id >> parent >> device >> entry.root >> entry.mountPoint >> entry.mountOptions))
        return false;
    if (!ParseDevice(device, entry.device)) return false;
    std::string field;
    // The number of optional fields varies and may be zero, so they are skipped up to the "-" that
    // ends them.
    while (fields >> field && field != "-") {
    }
    if (field != "-") return false;
    if (!(fields >> entry.fsType >> entry.source)) return false;
    // Not checked: a line that ends after the source is still accepted, with superOptions empty.
    fields >> entry.superOptions;
    // Decoded only after the split, since a decoded blank would otherwise cut a path in two.
    entry.root = Unescape(entry.root);
    entry.mountPoint = Unescape(entry.mountPoint);
    entry.source = Unescape(entry.source);
    return true;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
    std::vector<MountEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        MountEntry entry;
        if (ParseLine(line, entry)) entries.push_back(entry);
    }
    return entries;
}

bool HasMountOption(const std::string& options, const std::string& option) {
    size_t start = 0;
    while (start <= options.size()) {
        size_t comma = options.find(',', start);
        if (comma == std::string::npos) comma = options.size();
        // Whole entries are compared, so "ro" is not found in "errors=remount-ro".
        if (options.compare(start, comma - start, option) == 0 && comma - start == option.size())
            return true;
        start = comma + 1;
    }
    return false;
}

}  // namespace rekovo
