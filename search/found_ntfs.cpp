#include "engine/context/recovery_context.h"
#include "search/found_drive.h"

namespace rekovo {

bool LoadFoundNtfsRunList(RecoveryContext& ctx) {
    return !ctx.mftRunList.empty();  // the $MFT reader fills the run list
}

}  // namespace rekovo
