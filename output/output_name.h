#pragma once
// Names found on disk are outside input; these turn them into names that are
// safe as one path component of the output.

#include <string>

namespace rekovo {

// Longest name of one path component on Linux, in bytes.
constexpr size_t kMaxOutputNameBytes = 255;

// `name` (UTF-8) with '/' and NUL replaced by '_', and "." and ".." turned
// into "_" and "__"; everything else is kept as found.
std::string SafeComponentName(const std::string& name);

// `name` with every ':' turned into '_', for destinations that refuse ':'
// (a stream item "NAME:STREAM" is saved there as "NAME_STREAM").
std::string NameWithoutColons(const std::string& name);

// `name` when it fits kMaxOutputNameBytes. A longer one (found names may
// hold 255 UTF-16 units, up to three bytes each) is cut at a character
// boundary and given "~" and eight hex digits of a hash of the whole name,
// then its extension, so that it fits, stays apart from other long names
// with the same beginning and is the same on every run.
std::string FitOutputName(const std::string& name);

}  // namespace rekovo
