/*
 * Reads the record udev keeps for a block device and picks out the fields the lists show.
 * ReadUdevProperties turns the text file into a map, and ReadUdevRecord fills its fields from that
 * map through Get and Encoded. A missing file or property ends as an empty string, not as an
 * error, so callers test for emptiness.
 */
#include "search/udev_database.h"

#include <fstream>

namespace rekovo {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Get(const std::map<std::string, std::string>& p, const char* name) {
    auto it = p.find(name);
    return it == p.end() ? "" : it->second;
}

// The _ENC form keeps blanks and other bytes the plain form replaces.
std::string Encoded(const std::map<std::string, std::string>& p, const char* encoded,
                    const char* plain) {
    // The plain value is the fallback and is taken as it stands; escapes are decoded in the
    // encoded form alone.
    std::string text = Get(p, encoded);
    text = text.empty() ? Get(p, plain) : DecodeUdevText(text);
    // Models come padded with blanks.
    const size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? "" : text.substr(0, last + 1);
}

}  // namespace

std::string DecodeUdevText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape takes four characters, so one cut off at the end of the text is copied
        // unchanged, as is one with a bad digit. \x41 gives 4 * 16 + 1 = 65, the letter A.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int high = HexDigit(text[i + 2]), low = HexDigit(text[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::map<std::string, std::string> ReadUdevProperties(const std::string& folder,
                                                      const std::string& devNumbers) {
    std::map<std::string, std::string> properties;
    // A slash could lead the path out of the folder, so such numbers are refused like empty ones.
    if (devNumbers.empty() || devNumbers.find('/') != std::string::npos) return properties;
    std::ifstream in(folder + "/b" + devNumbers);
    std::string line;
    // A file that did not open fails the first getline, which leaves the map empty.
    while (std::getline(in, line)) {
        if (line.rfind("E:", 0) != 0) continue;
        // The first equals sign ends the name, so a value may hold more of them. In
        // E:ID_FS_TYPE=ext4 it is at index 12, and the name is the 10 characters from index 2.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        properties[line.substr(2, equals - 2)] = line.substr(equals + 1);
    }
    return properties;
}

UdevRecord ReadUdevRecord(const std::string& folder, const std::string& devNumbers) {
    const std::map<std::string, std::string> p = ReadUdevProperties(folder, devNumbers);
    UdevRecord r;
    r.fsType = Get(p, "ID_FS_TYPE");
    r.fsVersion = Get(p, "ID_FS_VERSION");
    r.fsLabel = Encoded(p, "ID_FS_LABEL_ENC", "ID_FS_LABEL");
    r.fsUuid = Get(p, "ID_FS_UUID");
    r.model = Encoded(p, "ID_MODEL_ENC", "ID_MODEL");
    r.vendor = Encoded(p, "ID_VENDOR_ENC", "ID_VENDOR");
    r.serial = Get(p, "ID_SERIAL_SHORT");
    r.bus = Get(p, "ID_BUS");
    return r;
}

}  // namespace rekovo
