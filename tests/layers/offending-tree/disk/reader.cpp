#include "disk/block_device.h"
#include "engine/context/recovery_context.h"
