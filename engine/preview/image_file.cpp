/*
 * Tells pictures from other files by name alone, never by content.
 */
#include "engine/preview/image_file.h"

#include <algorithm>

namespace rekovo {
namespace {

// Changes only A to Z, so bytes of accented letters must match exactly.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

}  // namespace

bool IsImageFile(const std::string& name, const std::vector<std::string>& suffixes) {
    // The first dot counts, not the last: "a.b.jpg" has the extension "b.jpg", which does not
    // equal "jpg".
    size_t dot = name.find('.');
    std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    if (extension == "pdf") return false;
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string& suffix) {
        return EqualIgnoringCase(extension, suffix);
    });
}

}  // namespace rekovo
