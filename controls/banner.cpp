#include "controls/banner.h"

#include <QPalette>

#include "res/artwork.h"

namespace rekovo {
namespace {

// The banner picture's colour at its right edge.
const QColor kBannerEnd(0x2f, 0x7f, 0xc1);

}  // namespace

QLabel* MakeBanner(QWidget* parent) {
    auto* banner = new QLabel(parent);
    banner->setPixmap(ArtworkPixmap(QStringLiteral("banner.svg")));
    banner->setScaledContents(false);
    banner->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The picture does not set the window's width.
    banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    banner->setAutoFillBackground(true);
    QPalette colours = banner->palette();
    colours.setColor(QPalette::Window, kBannerEnd);
    banner->setPalette(colours);
    return banner;
}

}  // namespace rekovo
