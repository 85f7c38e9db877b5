/*
 * Keeps the last destination folder, the recent image paths and the window sizes between runs in
 * one QSettings store. Each access opens that store anew through Store(), so no settings object
 * has to be passed around or kept alive.
 */
#include "settings/settings.h"

#include <utility>

#include <QEvent>
#include <QSettings>
#include <QSize>
#include <QWidget>

namespace rekovo {

namespace {

const QString kDestinationKey = QStringLiteral("save/lastDestination");
const QString kRecentImagesKey = QStringLiteral("drives/recentImages");

QSettings Store() {
    return QSettings(QStringLiteral("rekovo"), QStringLiteral("rekovo"));
}

QString SizeKey(const QString& window) {
    return QStringLiteral("windows/") + window + QStringLiteral("/size");
}

// Keeps a window's size when it hides (a dialog's end hides it).
class SizeKeeper : public QObject {
public:
    SizeKeeper(QWidget* window, QString key)
        : QObject(window), window_(window), key_(std::move(key)) {
        // The window is also the parent, so the filter is deleted together with the window it
        // watches.
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Hide)
            Store().setValue(SizeKey(key_), window_->size());
        // False lets the window still receive the event.
        return false;
    }

private:
    QWidget* window_;
    QString key_;
};

}  // namespace

QString LastDestinationFolder() {
    return Store().value(kDestinationKey).toString();
}

void SetLastDestinationFolder(const QString& folder) {
    Store().setValue(kDestinationKey, folder);
}

QStringList RecentImages() {
    return Store().value(kRecentImagesKey).toStringList();
}

// New paths come first: C, A given with A, B stored makes C, A, B. The cut to kRecentImageCount
// therefore drops the oldest.
void RememberImages(const QStringList& paths) {
    QStringList recent = paths;
    for (const QString& path : RecentImages())
        if (!recent.contains(path)) recent << path;
    recent.removeDuplicates();
    Store().setValue(kRecentImagesKey, recent.mid(0, kRecentImageCount));
}

void RememberWindowSize(QWidget* window, const QString& key) {
    // A key not stored yet gives an invalid size, and the window keeps its own.
    const QSize size = Store().value(SizeKey(key)).toSize();
    // Never below what the window needs to show its contents.
    if (size.isValid()) window->resize(size.expandedTo(window->minimumSizeHint()));
    new SizeKeeper(window, key);
}

}  // namespace rekovo
