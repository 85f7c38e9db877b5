#pragma once
// "Lost partitions search": the search of the opened disk as the operation
// window runs it, in a small window whose Stop ends the search after the
// current block without asking.

#include <cstdint>

#include "shell/operation_window.h"

namespace rekovo {

struct RecoveryContext;

OperationDescription LostDriveSearch(RecoveryContext& ctx, uint8_t mediaCode);

}  // namespace rekovo
