#pragma once

#include <string>

namespace rekovo {

// Deletes a folder with everything in it; symbolic links are removed, never
// followed. Works at any depth. No failure is reported.
void DeleteFolderTree(const std::string& path);

}  // namespace rekovo
