#include "res/artwork.h"

#include <QtGlobal>

// The resources live in a static library, whose registration object the linker
// drops unless something refers to it: register them on first use.
static void RegisterArtwork() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(rekovo);
        return true;
    }();
    (void)registered;
}

namespace rekovo {

QString ArtworkPath(const QString& name) {
    RegisterArtwork();
    return QStringLiteral(":/images/") + name;
}

QPixmap ArtworkPixmap(const QString& name) {
    return QPixmap(ArtworkPath(name));
}

QIcon ArtworkIcon(const QString& name) {
    return QIcon(ArtworkPath(name));
}

}  // namespace rekovo
