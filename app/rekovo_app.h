#pragma once
// The application object: start-up, the one flow of windows, shut-down.
//   drive page → scan → results → (Back) drive page …
//                               results → (Save) sheet → save → results …
// A scan and a save each run in an operation window (shell/operation_window.h).
// Each window has ended, and its worker been joined, before the next opens.

#include <memory>

#include <QStringList>

#include "engine/context/recovery_context.h"
#include "output/burn/burn_kit.h"
#include "shell/drive_page.h"
#include "shell/qt_frontend.h"

namespace rekovo {

class RekovoApp {
public:
    // `burnKit`: the burning kit the burn page and the burns use; none: one
    // over the machine's drives.
    explicit RekovoApp(DeviceFolders folders = {}, std::unique_ptr<BurnKit> burnKit = nullptr);
    ~RekovoApp();
    RekovoApp(const RekovoApp&) = delete;
    RekovoApp& operator=(const RekovoApp&) = delete;

    // Start-up checks, then the windows until the user leaves. `images` are
    // listed among the drives. Returns the process's exit code.
    int run(const QStringList& images);

    RecoveryContext& context() { return ctx_; }
    QtFrontend& frontend() { return frontend_; }

private:
    bool startUp();
    // Results windows, and the saves started from them, until Back (true)
    // or the program ends (false).
    bool showResults();

    RecoveryContext ctx_;
    QtFrontend frontend_;
    DeviceFolders folders_;
    std::unique_ptr<BurnKit> burnKit_;
};

}  // namespace rekovo
