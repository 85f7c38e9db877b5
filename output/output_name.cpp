#include "output/output_name.h"

#include "engine/utf8.h"

namespace rekovo {

std::string SafeComponentName(const std::string& name) {
    if (name == ".") return "_";
    if (name == "..") return "__";
    std::string safe = name;
    for (char& c : safe)
        if (c == '/' || c == '\0') c = '_';
    return safe;
}

size_t OutputNameChars(const std::string& name) { return Utf8ToUtf16(name).size(); }

}  // namespace rekovo
