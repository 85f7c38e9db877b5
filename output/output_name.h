#pragma once
// Names found on disk are outside input; these turn them into names that are
// safe as one path component of the output.

#include <string>

namespace rekovo {

// Longest output name the collision policy may produce, in characters.
constexpr size_t kMaxOutputNameChars = 255;

// `name` (UTF-8) with '/' and NUL replaced by '_', and "." and ".." turned
// into "_" and "__"; everything else is kept as found.
std::string SafeComponentName(const std::string& name);

// Characters of a UTF-8 name, counted as the engine's UTF-16 units.
size_t OutputNameChars(const std::string& name);

}  // namespace rekovo
