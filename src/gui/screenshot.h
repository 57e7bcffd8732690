// Pictures of the two windows for the documentation: the main window once its help panel has
// loaded, then a freshly opened login window; the program quits when both are saved.
#pragma once

#include <QString>

namespace zandrel::gui {

class MainWindow;

// Saves folder + "/main-window.png" and folder + "/login-window.png".
void TakeScreenshots(MainWindow& window, const QString& folder);

}  // namespace zandrel::gui
