#pragma once
// The application object: start-up, the one flow of windows, shut-down.
//   drive page → processing → results → (Back) drive page …
//                                     results → (Save) sheet → processing → results …
// Each window has ended, and its worker been joined, before the next opens.

#include <QStringList>

#include "engine/context/recovery_context.h"
#include "shell/drive_page.h"
#include "shell/qt_frontend.h"

namespace rekovo {

class RekovoApp {
public:
    explicit RekovoApp(DeviceFolders folders = {});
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
};

}  // namespace rekovo
