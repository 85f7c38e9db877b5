#pragma once
// The character view of a preview: numbered lines of 32 characters. Only the
// lines in sight are formatted and drawn, so the largest preview scrolls as
// smoothly as a small one.

#include <QAbstractScrollArea>
#include <QFont>

#include <cstdint>
#include <utility>
#include <vector>

namespace rekovo {

class HexView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit HexView(std::vector<uint8_t> bytes, QWidget* parent = nullptr);

    qint64 lineCount() const { return lineCount_; }
    int lineHeight() const { return lineHeight_; }
    // First and last line the last paint formatted; last < first when none.
    std::pair<qint64, qint64> paintedLines() const { return painted_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollRange();

    std::vector<uint8_t> bytes_;
    QFont font_;
    qint64 lineCount_;
    int lineHeight_;
    std::pair<qint64, qint64> painted_{0, -1};
};

}  // namespace rekovo
