/*
 * Makes a found name usable as one path component by string work alone. CreateOutputItem runs
 * SafeComponentName first and FitOutputName on its result, and falls back on NameWithoutColons
 * when the destination refuses a stream's ':'.
 */
#include "output/output_name.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace rekovo {

std::string SafeComponentName(const std::string& name) {
    if (name == ".") return "_";
    if (name == "..") return "__";
    std::string safe = name;
    for (char& c : safe)
        if (c == '/' || c == '\0') c = '_';
    return safe;
}

std::string NameWithoutColons(const std::string& name) {
    std::string fitted = name;
    for (char& c : fitted)
        if (c == ':') c = '_';
    return fitted;
}

namespace {

// Longest extension kept on a shortened name, dot included.
constexpr size_t kMaxKeptExtensionBytes = 32;

uint32_t NameHash(const std::string& name) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return hash;
}

}  // namespace

std::string FitOutputName(const std::string& name) {
    if (name.size() <= kMaxOutputNameBytes) return name;
    size_t dot = name.rfind('.');
    std::string extension;
    // A dot at the very start does not begin an extension, and one with more than 32 bytes is
    // dropped, so the cut below cannot fall under 255 - 32 - 9 = 214.
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= kMaxKeptExtensionBytes)
        extension = name.substr(dot);
    char mark[16];
    std::snprintf(mark, sizeof mark, "~%08x", NameHash(name));
    // The mark takes 9 bytes, so with ".jpg" the cut is 255 - 4 - 9 = 242.
    size_t cut = kMaxOutputNameBytes - extension.size() - std::strlen(mark);
    // Never cut inside a character: step back over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut) + mark + extension;
}

}  // namespace rekovo
