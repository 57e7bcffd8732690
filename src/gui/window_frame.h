// Window sizes are given as outer sizes, frame and caption included, while controls are placed in
// the client area. The program counts a fixed frame for the difference, the same on every
// desktop, so that a window's client area and the places of its controls never depend on the
// window manager's decorations.
#pragma once

#include <QSize>

namespace zandrel::gui {

// 4 pixels of border at the left and the right; a caption and borders of 30 pixels in all.
inline constexpr QSize kFrameAllowance{8, 30};

constexpr QSize ClientSizeFor(QSize outer) { return outer - kFrameAllowance; }
constexpr QSize OuterSizeOf(QSize client) { return client + kFrameAllowance; }

}  // namespace zandrel::gui
