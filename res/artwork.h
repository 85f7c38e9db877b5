#pragma once
// The program's own artwork from res/rekovo.qrc, by file name under images/.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace rekovo {

// Path of an artwork file in the resources, e.g. ArtworkPath("banner.svg").
QString ArtworkPath(const QString& name);
QPixmap ArtworkPixmap(const QString& name);
QIcon ArtworkIcon(const QString& name);

}  // namespace rekovo
