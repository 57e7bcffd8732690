// zandrel: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QStringList>
#include <cstdio>

#include "app/program_folder.h"
#include "browser/program_options.h"
#include "gui/main_window.h"
#include "gui/program_setup.h"
#include "gui/screenshot.h"
#include "gui/update_check.h"

namespace {

constexpr const char* kVersionText = "zandrel v20130317";
// The name of the installed desktop entry and icon.
constexpr const char* kDesktopId = "example.zandrel.Zandrel";

constexpr const char* kUsage =
    "用法: zandrel [选项]\n"
    "打开 Zandrel 的窗口：把网页连同它用到的文件保存到本地，并改写引用，使副本离线可用。\n"
    "不用窗口时请用 zandrel-cli（见 zandrel-cli --help）。\n"
    "\n"
    "  -h, --help     显示本帮助\n"
    "      --version  显示版本\n"
    "\n"
    "窗口程序也接受 Qt 的通用选项（如 -platform、-style）。\n"
    "环境变量:\n"
    "  ZANDREL_UPDATE_URL      启动时检查的更新页地址；设为空则不检查\n"
    "  ZANDREL_SCREENSHOT_DIR  把两个窗口的截图保存到该文件夹后退出\n";

// --help and --version print and end the program before any window (or display) is needed.
// Returns true when one of them was given. Options the window program does not know are Qt's
// own (-platform, -style, ...) and go on to the application object.
bool PrintedInformation(int argc, char** argv) {
  const QStringList arguments = zandrel::browser::ArgumentsOf(argc, argv);
  QCommandLineParser parser;
  zandrel::browser::PrepareParser(parser);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOptions({help, version});
  // Options it does not know are Qt's; what it knows is read all the same.
  parser.parse(arguments);
  if (parser.isSet(help)) {
    std::fputs(kUsage, stdout);
    return true;
  }
  if (parser.isSet(version)) {
    std::printf("%s\n", kVersionText);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (PrintedInformation(argc, argv)) return 0;
  zandrel::gui::PrepareBeforeApplication();
  QApplication app(argc, argv);
  zandrel::gui::PrepareApplication(app);
  // The desktop entry and icon installed with the program.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
  QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kDesktopId)));

  zandrel::gui::MainWindowOptions options;
  options.programFolder = QString::fromStdString(zandrel::ProgramFolder());
  // ZANDREL_UPDATE_URL points the start-up check at another page; set but empty, it skips it.
  options.updatePageAddress = qEnvironmentVariableIsSet("ZANDREL_UPDATE_URL")
                                  ? qEnvironmentVariable("ZANDREL_UPDATE_URL")
                                  : QString::fromLatin1(zandrel::gui::kUpdatePageAddress);

  zandrel::gui::MainWindow window(std::move(options));
  window.show();
  // ZANDREL_SCREENSHOT_DIR: save pictures of both windows there and quit.
  if (qEnvironmentVariableIsSet("ZANDREL_SCREENSHOT_DIR")) {
    zandrel::gui::TakeScreenshots(window, qEnvironmentVariable("ZANDREL_SCREENSHOT_DIR"));
  }
  return app.exec();
}
