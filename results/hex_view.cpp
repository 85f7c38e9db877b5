#include "results/hex_view.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "engine/preview/hex_line.h"

namespace rekovo {
namespace {

// Space left of each line and above the first.
constexpr int kMargin = 2;

QFont CharacterFont() {
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// The widest a line can draw: its number, then every character field
// holding the widest glyph a byte shows as. Where "Courier New" is missing
// the font found instead may be proportional, with letters wider than the
// spaces of a blank line.
int WidestLine(const QFontMetrics& metrics, qint64 lineCount) {
    const uint64_t lastLine = lineCount > 0 ? static_cast<uint64_t>(lineCount - 1) : 0;
    const QString blank = QString::fromStdU16String(HexLine(nullptr, 0, lastLine));
    int widest = 0;
    for (char16_t byte = 0x20; byte <= 0xFF; ++byte)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(byte)));
    const int fields = static_cast<int>(kHexLineBytes);
    return metrics.horizontalAdvance(blank) +
           fields * (widest - metrics.horizontalAdvance(QLatin1Char(' ')));
}

}  // namespace

HexView::HexView(std::vector<uint8_t> bytes, QWidget* parent)
    : QAbstractScrollArea(parent),
      bytes_(std::move(bytes)),
      font_(CharacterFont()),
      lineCount_(static_cast<qint64>(HexLineCount(bytes_.size()))),
      lineHeight_(QFontMetrics(font_).lineSpacing()) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    viewport()->setPalette(colours);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    const int lineWidth = WidestLine(QFontMetrics(font_), lineCount_);
    resize(lineWidth + 2 * kMargin + verticalScrollBar()->sizeHint().width(), 30 * lineHeight_);
    updateScrollRange();
}

void HexView::updateScrollRange() {
    // Scrolling is by pixels, so it is smooth; a step and a page are a line.
    qint64 total = lineCount_ * lineHeight_ + 2 * kMargin;
    qint64 room = std::max<qint64>(0, total - viewport()->height());
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<qint64>(room, INT_MAX)));
    verticalScrollBar()->setSingleStep(lineHeight_);
    verticalScrollBar()->setPageStep(lineHeight_);
}

void HexView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void HexView::scrollContentsBy(int, int dy) {
    viewport()->scroll(0, dy);
}

void HexView::paintEvent(QPaintEvent* event) {
    painted_ = {0, -1};
    if (lineCount_ == 0) return;
    const qint64 offset = verticalScrollBar()->value();
    const QRect area = event->rect();
    const qint64 top = std::max<qint64>(0, area.top() + offset - kMargin);
    const qint64 bottom = std::max<qint64>(0, area.bottom() + offset - kMargin);
    const qint64 first = top / lineHeight_;
    const qint64 last = std::min(lineCount_ - 1, (bottom + lineHeight_ - 1) / lineHeight_);
    if (first > last) return;

    QPainter painter(viewport());
    painter.setFont(font_);
    painter.setPen(viewport()->palette().color(QPalette::Text));
    const int ascent = QFontMetrics(font_).ascent();
    for (qint64 line = first; line <= last; ++line) {
        QString text = QString::fromStdU16String(
            HexLine(bytes_.data(), bytes_.size(), static_cast<uint64_t>(line)));
        qint64 y = line * lineHeight_ + kMargin - offset;
        painter.drawText(kMargin, static_cast<int>(y) + ascent, text);
    }
    painted_ = {first, last};
}

}  // namespace rekovo
