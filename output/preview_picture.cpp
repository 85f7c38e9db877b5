/*
 * Extracts one item as a picture into a new private folder and returns where it is.
 * ExtractPreviewPicture makes its checks before it creates anything, then has WritePicture borrow
 * the save cursor in the context so that the save's own creation and extraction code can be used.
 * When the outcome is Ready, the caller owns the folder and has to pass the picture to
 * RemovePreviewPicture; otherwise the folder has already been given up for deletion.
 */
#include "output/preview_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/context/abort.h"
#include "engine/context/recovery_context.h"
#include "engine/extract/extract_file.h"
#include "engine/extract/output_sink.h"
#include "frontend/frontend.h"
#include "output/delete_folder_tree.h"
#include "output/output_item.h"
#include "output/source_guard.h"

namespace rekovo {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void ShowError(RecoveryContext& ctx, const std::string& text) {
    ctx.frontend->message(text, "Error", Icon::Error, Buttons::Ok);
}

// The save cursor, pointed at the private folder while the picture is
// written and given back afterwards.
class CursorInFolder {
public:
    // The old cursor is copied in the initialiser list, before the body overwrites it.
    CursorInFolder(RecoveryContext& ctx, int folder, const std::string& path)
        : ctx_(ctx), workingFolder_(ctx.workingFolder), folderPath_(ctx.currentFolderPath) {
        ctx.workingFolder = folder;
        ctx.currentFolderPath = path;
    }
    ~CursorInFolder() {
        // Runs on an exception as well, so the output file does not stay open. Setting -1 keeps
        // the closed number from being closed again later.
        if (ctx_.currentOutputFile >= 0) close(ctx_.currentOutputFile);
        ctx_.currentOutputFile = -1;
        ctx_.currentOutputName.clear();
        ctx_.workingFolder = workingFolder_;
        ctx_.currentFolderPath = folderPath_;
    }

private:
    RecoveryContext& ctx_;
    int workingFolder_;
    std::string folderPath_;
};

// Creates the file in `folder` and fills it; the name written is returned in
// `name`.
PreviewOutcome WritePicture(RecoveryContext& ctx, const ItemNode& node, const std::string& folder,
                            std::string& name) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        ShowError(ctx, std::strerror(errno));
        return PreviewOutcome::Failed;
    }
    PreviewOutcome outcome;
    {
        // The inner block ends the cursor before close(fd), so ctx.workingFolder is not left
        // holding a closed descriptor.
        CursorInFolder cursor(ctx, fd, folder);
        outcome = RunPreviewOperation(ctx, [&] {
            // In a fresh empty folder nothing should keep the file from
            // being made; if something does, say why.
            CreateResult created = CreateOutputItem(ctx, node);
            // The reason is empty when the policy skipped a collision without a differing file;
            // the text for EEXIST is shown instead.
            if (created.kind != CreateResult::Kind::Created)
                ShowErrorAndAbort(ctx,
                                  created.reason.empty() ? std::strerror(EEXIST) : created.reason);
            // Copied here because the cursor's destructor clears ctx.currentOutputName. The name
            // may differ from the item's, for instance when it was shortened.
            name = ctx.currentOutputName;
            FdOutputSink file(ctx.currentOutputFile);
            CappedOutputSink sink(file, node.size);
            ExtractFile(ctx, node, sink);
        });
    }
    close(fd);
    return outcome;
}

}  // namespace

std::string PreviewFolderBase() {
    std::string home = Environment("HOME");
    std::string cache = Environment("XDG_CACHE_HOME");
    // Without HOME the last two candidates stay empty and are skipped; joining regardless would
    // try "/.cache".
    for (const std::string& candidate : {Environment("XDG_RUNTIME_DIR"), std::string("/dev/shm"),
                                         cache, home.empty() ? home : home + "/.cache", home}) {
        struct stat info {};
        if (!candidate.empty() && stat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return candidate;
    }
    return "";
}

PreviewPicture ExtractPreviewPicture(RecoveryContext& ctx, const ItemNode& node,
                                     const std::string& base) {
    PreviewPicture picture;
    if (!FitsPreview(node)) {
        picture.outcome = PreviewOutcome::TooLarge;
        return picture;
    }
    if (base.empty()) {
        ShowError(ctx, std::strerror(ENOENT));
        // The outcome is still the default, Failed, as in the other early returns below.
        return picture;
    }
    // Even the private folder's name would be written onto the source.
    std::string refusal = CheckDestination(base, ctx.guardedSource());
    if (!refusal.empty()) {
        ShowError(ctx, refusal);
        return picture;
    }
    std::string pattern = base + "/rekovo-preview-XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer that ends in
    // a null character.
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (!mkdtemp(folder.data())) {
        ShowError(ctx, std::strerror(errno));
        return picture;
    }
    // Set before writing starts, so that RemovePreviewPicture can find the folder if the
    // extraction fails.
    picture.folder = folder.data();
    std::string name;
    picture.outcome = WritePicture(ctx, node, picture.folder, name);
    if (picture.outcome != PreviewOutcome::Ready) {
        RemovePreviewPicture(picture);
        return picture;
    }
    picture.path = picture.folder + "/" + name;
    return picture;
}

void RemovePreviewPicture(PreviewPicture& picture) {
    // The fields are emptied afterwards, so a second call does nothing.
    if (!picture.folder.empty()) DeleteFolderTree(picture.folder);
    picture.folder.clear();
    picture.path.clear();
}

}  // namespace rekovo
