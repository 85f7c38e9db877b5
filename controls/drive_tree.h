#pragma once
// The tree of the drive page and the disk list: "My Computer" and one item
// per drive or disk, each with a state image that shows the one marked.

#include <QTreeWidget>

namespace rekovo {

class DriveTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit DriveTree(QWidget* parent = nullptr);

    // Empties the tree and lists `texts` under a new, expanded root; none marked.
    void rebuild(const QStringList& texts, const QString& itemIcon);
    QTreeWidgetItem* root() const { return root_; }
    QTreeWidgetItem* item(int index) const;
    // Index of the marked item, or -1.
    int markedIndex() const { return marked_; }
    // Marks item `index`; the root cannot be marked.
    void mark(int index);
    // Where the state image of item `index` is drawn, in viewport coordinates.
    QRect stateImageRect(int index) const;

signals:
    void marked(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setStateImage(QTreeWidgetItem* item, bool marked);

    QTreeWidgetItem* root_ = nullptr;
    QString itemIcon_;
    int marked_ = -1;
};

}  // namespace rekovo
