// What the program sets up around its windows: the embedded browser's needs before the
// application object exists, and the window font after.
#pragma once

class QApplication;

namespace zandrel::gui {

// Before the QApplication is created.
void PrepareBeforeApplication();

// The font every window uses: the controls are laid out for 12-pixel text, with a font that has
// the Chinese characters of the window texts.
void PrepareApplication(QApplication& app);

}  // namespace zandrel::gui
