#pragma once
// What the windows remember between runs, in the user's configuration folder
// (QSettings: $XDG_CONFIG_HOME/rekovo/rekovo.conf): the last folder saved
// into, the window sizes and the images opened before.

#include <QString>
#include <QStringList>

class QWidget;

namespace rekovo {

// How many images the drive page offers again.
inline constexpr int kRecentImageCount = 10;

QString LastDestinationFolder();
void SetLastDestinationFolder(const QString& folder);

// Most recent first, at most kRecentImageCount.
QStringList RecentImages();
// Puts `paths` first in the recent images, in their order, each once.
void RememberImages(const QStringList& paths);

// Gives `window` the size it had when it was last closed (or hidden) under
// `key`, and keeps the size it has then.
void RememberWindowSize(QWidget* window, const QString& key);

}  // namespace rekovo
