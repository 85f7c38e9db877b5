#pragma once
// The picture view of a preview: the decoded picture stretched over the
// whole window, or a status text while loading and when it cannot be drawn.

#include <QImage>
#include <QWidget>

namespace rekovo {

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(const QString& title, QWidget* parent = nullptr);

    // Decodes the picture file; on failure the view shows "Drawing Failed...".
    bool load(const QString& path);

    const QImage& picture() const { return picture_; }
    const QString& statusText() const { return status_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QString status_;
};

}  // namespace rekovo
