// What the embedded browser needs before the application object exists: its switches on the
// command line it reads from the environment, and a platform to draw on when there is no display.
#pragma once

class QCoreApplication;

namespace zandrel::browser {

// The heap one page's scripts may fill before its renderer gives up (megabytes).
inline constexpr int kScriptHeapLimitMb = 1024;

// Before the QApplication is created: shared graphics contexts, no sandbox as root (it cannot
// start there), and a bounded script heap per page.
void PrepareBrowser();

// Before the QApplication is created, for a program that shows no window: it draws offscreen
// unless a platform was asked for, so it runs without a display.
void PrepareWithoutWindows();

// After the QApplication is created: the name the browser's data would be kept under.
void NameApplication(QCoreApplication& app);

}  // namespace zandrel::browser
