#include "output/collision.h"

#include <string>

#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "frontend/frontend.h"
#include "output/output_name.h"

namespace rekovo {
namespace {

// A name with nothing left after cleaning leaves the current one unchanged and the item is
// skipped.
bool UseName(RecoveryContext& ctx, const std::string& name) {
    std::string safe = SafeComponentName(name);
    if (safe.empty()) return false;
    ctx.currentOutputName = FitOutputName(safe);
    return true;
}

}  // namespace

bool ResolveCollision(RecoveryContext& ctx, const ItemNode& item, int errorCode) {
    if (ctx.renameAllExisting)
        return UseName(ctx, std::to_string(item.key) + ctx.currentOutputName);
    if (ctx.skipAllExisting) return false;
    RenameAnswer answer = ctx.frontend->askNewName(ctx.currentOutputName, errorCode);
    switch (answer.kind) {
        case RenameAnswer::Kind::Rename:
            return UseName(ctx, answer.newName);
        case RenameAnswer::Kind::RenameAll:
            // Retried unchanged: it collides again and gets the key prefix.
            ctx.renameAllExisting = true;
            return true;
        case RenameAnswer::Kind::SkipAll:
            ctx.skipAllExisting = true;
            return false;
        case RenameAnswer::Kind::Skip:
            break;
    }
    return false;
}

}  // namespace rekovo
