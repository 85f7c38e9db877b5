#pragma once
// Opening what the user named on the command line.

#include <string>

namespace rekovo {
struct RecoveryContext;
}

namespace rekovo::cli {

// Opens a volume (partition device or volume image) read-only and loads its
// geometry. On failure returns false with a message for the user.
bool OpenSource(RecoveryContext& ctx, const std::string& path, std::string& error);

}  // namespace rekovo::cli
