#include "shell/drive_page.h"

#include "shell/artwork.h"

#include <QLabel>
#include <QVBoxLayout>

namespace rekovo {

DrivePage::DrivePage(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Vantrel Rekovo"));
    resize(650, 500);
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(this);
    banner->setPixmap(ArtworkPixmap(QStringLiteral("banner.svg")));
    layout->addWidget(banner);
    layout->addStretch();
}

}  // namespace rekovo
