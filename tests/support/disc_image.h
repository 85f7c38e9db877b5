#pragma once
// Reading back a disc image written by a burn, with xorriso.

#include <map>
#include <string>

namespace rekovo::test {

// `xorriso -indev IMAGE -toc` as it printed it; "" when it failed.
std::string DiscToc(const std::string& image);
// The volume id the table of contents shows.
std::string DiscVolumeId(const std::string& image);
// Extracts the whole tree into a new folder below `into` and returns the
// folder; `tree` "rockridge" reads the Rock Ridge names, "joliet" the
// Joliet ones.
std::string ExtractDisc(const std::string& image, const std::string& into,
                        const std::string& tree = "rockridge");
// MD5 of every file below `folder`, by path relative to it.
std::map<std::string, std::string> FolderMd5s(const std::string& folder);

}  // namespace rekovo::test
