#pragma once
// A window of another program, known by its exact title, that is minimised
// while this program runs and restored when it ends. Only an X11 display lets
// one program do this to another's window; elsewhere nothing happens.

#include <QString>

namespace rekovo {

extern const char* const kOutsideWindowTitle;  // "Macromedia Flash Player 8"

enum class WindowCommand { Minimise, Restore };

// Sends `command` to every top-level window titled exactly `title`; returns
// how many there were (0 when the display is not X11).
int CommandWindowsTitled(const QString& title, WindowCommand command);

}  // namespace rekovo
