#pragma once
// A label with its own text colour and an optional bold face.

#include <QLabel>

namespace rekovo {

class BoldLabel : public QLabel {
    Q_OBJECT
public:
    explicit BoldLabel(const QString& text = QString(), QWidget* parent = nullptr);
    void setTextColour(const QColor& colour);
    void setBold(bool bold);
};

}  // namespace rekovo
