#pragma once
// The program's banner across the top of a window: the picture at the left,
// its own right-edge colour on to the window's edge when the window is wider.

#include <QLabel>

namespace rekovo {

QLabel* MakeBanner(QWidget* parent = nullptr);

}  // namespace rekovo
