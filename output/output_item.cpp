#include "output/output_item.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "engine/context/abort.h"
#include "engine/context/recovery_context.h"
#include "engine/item_node.h"
#include "engine/utf8.h"
#include "output/collision.h"
#include "output/output_name.h"

namespace rekovo {
namespace {

// 0 or the errno of the failed creation.
int TryCreate(RecoveryContext& ctx, const ItemNode& item) {
    const char* name = ctx.currentOutputName.c_str();
    if (item.isFolder()) return mkdirat(ctx.workingFolder, name, 0777) == 0 ? 0 : errno;
    int fd = openat(ctx.workingFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
    if (fd < 0) return errno;
    ctx.currentOutputFile = fd;
    return 0;
}

}  // namespace

CreateResult CreateOutputItem(RecoveryContext& ctx, const ItemNode& item,
                              const FolderAttemptHook& afterFolderAttempt) {
    std::string safe = SafeComponentName(Utf16ToUtf8(item.name));
    ctx.currentOutputName = FitOutputName(safe);
    CreateResult result;
    result.shortened = ctx.currentOutputName != safe;
    for (;;) {
        int error = TryCreate(ctx, item);
        if (item.isFolder() && afterFolderAttempt) afterFolderAttempt(ctx);
        if (error == 0) return result;
        // A destination that refuses ':' (FAT, exFAT) takes a stream as NAME_STREAM.
        if (error == EINVAL && item.isStream() &&
            ctx.currentOutputName.find(':') != std::string::npos) {
            ctx.currentOutputName = NameWithoutColons(ctx.currentOutputName);
            result.shortened = true;
            continue;
        }
        if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG)
            return {CreateResult::Kind::NotSaved, std::strerror(error), result.shortened};
        if (error != EEXIST) ShowErrorAndAbort(ctx, std::strerror(error));
        if (!ResolveCollision(ctx, item, error)) return {CreateResult::Kind::LeftOut, "", false};
    }
}

}  // namespace rekovo
