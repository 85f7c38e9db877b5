/*
 * Creates one folder or file in the save cursor's folder and settles what happens when that fails.
 * CreateOutputItem derives a usable name and loops: TryCreate attempts ctx.currentOutputName, and
 * the errno it returns leads to another round, a result for the caller or an abort.
 * ResolveCollision may change the name between rounds, so it is read from the context again each
 * time. A created file's descriptor stays in ctx.currentOutputFile for the caller.
 */
#include "output/output_item.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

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
    // O_EXCL makes a taken name fail with EEXIST, even when a symbolic link holds it, so nothing
    // already there is opened or truncated.
    int fd =
        openat(ctx.workingFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    ctx.currentOutputFile = fd;
    return 0;
}

// What holds the name that could not be created.
struct Existing {
    bool folder = false;
    bool file = false;
    uint64_t bytes = 0;
};

Existing Examine(const RecoveryContext& ctx) {
    Existing existing;
    struct stat info {};
    // A symbolic link is examined itself, so it counts as neither folder nor file; the same holds
    // when the lookup fails.
    if (fstatat(ctx.workingFolder, ctx.currentOutputName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return existing;
    existing.folder = S_ISDIR(info.st_mode);
    existing.file = S_ISREG(info.st_mode);
    existing.bytes = static_cast<uint64_t>(info.st_size);
    return existing;
}

}  // namespace

std::string OutputPath(const RecoveryContext& ctx) {
    return ctx.currentFolderPath + "/" + ctx.currentOutputName;
}

CreateResult CreateOutputItem(RecoveryContext& ctx, const ItemNode& item,
                              const FolderAttemptHook& afterFolderAttempt,
                              const SavedSizeLookup& savedSize) {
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
            // The new name has no colon, so if it is refused with EINVAL too, this branch is
            // passed over and the save aborts.
            ctx.currentOutputName = NameWithoutColons(ctx.currentOutputName);
            result.shortened = true;
            continue;
        }
        if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG) {
            result.kind = CreateResult::Kind::NotSaved;
            result.reason = OutputPath(ctx) + ": " + std::strerror(error);
            return result;
        }
        // Throws for anything but EEXIST, so the code below deals only with a name that is taken.
        if (error != EEXIST) ShowErrorAndAbort(ctx, OutputPath(ctx) + ": " + std::strerror(error));
        Existing existing = Examine(ctx);
        if (savedSize && existing.file)
            if (std::optional<uint64_t> bytes = savedSize(ctx)) existing.bytes = *bytes;
        // A folder item whose name is held by a file does not return here; it goes on to the
        // collision policy.
        if (item.isFolder() && existing.folder) {
            result.existingFolder = true;
            return result;
        }
        const bool differs = !item.isFolder() && existing.file && existing.bytes != item.size;
        // Filled by the first collision only. If a 500-byte item meets a 200-byte file,
        // existingBytes stays 200 even when the next name is taken too.
        if (!result.renamed) {
            result.firstName = ctx.currentOutputName;
            result.differingFile = differs;
            result.existingBytes = existing.bytes;
        }
        // A file of another size may be one an earlier save left cut short:
        // keeping it is never silent.
        std::string keptReason;
        // Built before ResolveCollision runs, because that may change ctx.currentOutputName and
        // the message would then name another file.
        if (differs)
            keptReason = OutputPath(ctx) + " is there already with " +
                         std::to_string(existing.bytes) + " bytes where the item has " +
                         std::to_string(item.size) +
                         " (perhaps cut short by an earlier save), and was kept, as the "
                         "collision policy chose";
        if (!ResolveCollision(ctx, item, error)) {
            result.kind = CreateResult::Kind::LeftOut;
            result.reason = keptReason;
            return result;
        }
        result.renamed = true;
    }
}

}  // namespace rekovo
