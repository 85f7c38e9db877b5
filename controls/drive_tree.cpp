#include "controls/drive_tree.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "res/artwork.h"

namespace rekovo {
namespace {

constexpr int kStateSize = 13;
constexpr int kIconSize = 16;
constexpr int kGap = 4;
const QSize kDecoration(kStateSize + kGap + kIconSize, kIconSize);

// The state image and the item's icon side by side, as one decoration.
QIcon Decoration(const QString& stateImage, const QString& icon) {
    QPixmap pixmap(kDecoration);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (!stateImage.isEmpty())
        painter.drawPixmap(0, (kIconSize - kStateSize) / 2, ArtworkPixmap(stateImage));
    painter.drawPixmap(kStateSize + kGap, 0, ArtworkPixmap(icon));
    painter.end();
    // The same picture on a highlighted row, not a tinted one, so the mark shows.
    QIcon decoration(pixmap);
    decoration.addPixmap(pixmap, QIcon::Selected);
    return decoration;
}

}  // namespace

DriveTree::DriveTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(kDecoration);
    setRootIsDecorated(true);
    // Image paths are long; the end of a line says the size and file system.
    setTextElideMode(Qt::ElideMiddle);
}

void DriveTree::rebuild(const QStringList& texts, const QString& itemIcon) {
    clear();
    itemIcon_ = itemIcon;
    marked_ = -1;
    const int height = fontMetrics().height() + 4 + 4;
    root_ = new QTreeWidgetItem(this, {QStringLiteral("My Computer")});
    root_->setIcon(0, Decoration(QString(), QStringLiteral("computer.svg")));
    root_->setSizeHint(0, QSize(-1, height));
    for (const QString& text : texts) {
        auto* child = new QTreeWidgetItem(root_, {text});
        child->setSizeHint(0, QSize(-1, height));
        setStateImage(child, false);
    }
    root_->setExpanded(true);
}

QTreeWidgetItem* DriveTree::item(int index) const {
    return root_ && index >= 0 && index < root_->childCount() ? root_->child(index) : nullptr;
}

void DriveTree::setStateImage(QTreeWidgetItem* item, bool isMarked) {
    item->setIcon(0, Decoration(isMarked ? QStringLiteral("state-marked.svg")
                                         : QStringLiteral("state-unmarked.svg"),
                                itemIcon_));
}

void DriveTree::mark(int index) {
    if (!item(index)) return;
    for (int i = 0; i < root_->childCount(); ++i) setStateImage(root_->child(i), i == index);
    marked_ = index;
    emit marked(index);
}

QRect DriveTree::stateImageRect(int index) const {
    QTreeWidgetItem* target = item(index);
    if (!target) return {};
    const QRect row = visualItemRect(target);
    // The decoration sits at the start of the item, centred in its height.
    return QRect(row.left() + style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1,
                 row.top() + (row.height() - kStateSize) / 2, kStateSize + 2, kStateSize);
}

// A press on the state image marks the drive, and so does one on its name:
// a first-time user clicks the name and expects Next to follow.
void DriveTree::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    QTreeWidgetItem* pressed = itemAt(event->position().toPoint());
    if (pressed && pressed->parent() == root_) mark(root_->indexOfChild(pressed));
}

// Space marks the highlighted drive; so does moving onto one with the arrow
// keys (or Home, End, Page Up and Down), as a click on it does.
void DriveTree::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* before = currentItem();
    if (event->key() != Qt::Key_Space) QTreeWidget::keyPressEvent(event);
    QTreeWidgetItem* now = currentItem();
    if (now && now->parent() == root_ && (event->key() == Qt::Key_Space || now != before))
        mark(root_->indexOfChild(now));
    else if (event->key() == Qt::Key_Space)
        QTreeWidget::keyPressEvent(event);
}

}  // namespace rekovo
