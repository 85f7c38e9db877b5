#pragma once
// Opening what the user named on the command line.

#include <cstdint>
#include <string>

namespace rekovo {
struct RecoveryContext;
}

namespace rekovo::cli {

// Opens a volume (partition device or volume image; with `partition` not 0,
// that partition of a whole-disk image) read-only and loads its geometry. A
// device the user may not open is asked of UDisks2. On failure returns false
// with a message for the user.
bool OpenSource(RecoveryContext& ctx, const std::string& path, uint32_t partition,
                std::string& error);

// On a terminal, lets polkit ask for the password there when UDisks2 needs
// it and no desktop agent runs (a pkttyagent of this process, as fallback).
void UseTerminalAuthorisationAgent();

}  // namespace rekovo::cli
