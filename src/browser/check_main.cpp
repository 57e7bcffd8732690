// zandrel-check: opens a saved page in the embedded browser, without a window and without the web,
// and lists what the browser could not find. The page is opened from disk, or with --served from
// a small web server on 127.0.0.1 that serves the copy's folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QWebEngineView>
#include <cstdio>
#include <string>
#include <vector>

#include "app/version.h"
#include "browser/browser_setup.h"
#include "browser/copy_check.h"
#include "browser/copy_check_report.h"

namespace {

constexpr int kComplete = 0;
constexpr int kIncomplete = 1;
constexpr int kUsageError = 2;

// The page is laid out as on a common desktop screen.
constexpr QSize kViewSize{1280, 900};

const char* const kUsage =
    "用法: zandrel-check [选项] 网页文件\n"
    "在内置浏览器中打开保存下来的网页（不联网），列出找不到的本地文件和仍要访问的网络地址。\n"
    "      --json     输出 JSON 对象 {\"missing\":[...],\"web\":[...]}\n"
    "      --served   在 127.0.0.1 上提供副本所在的文件夹，通过 HTTP 打开网页（其他主机一律阻止）\n"
    "      --root 文件夹  与 --served "
    "一起：提供这个文件夹（须包含网页文件），而不是网页所在的文件夹\n"
    "  -h, --help     显示本帮助\n"
    "      --version  显示版本\n"
    "退出状态: 0 副本完整；1 缺少本地文件或仍访问网络；2 用法错误或网页文件不存在\n";

struct CheckOptions {
  std::string pageFile;
  bool json = false;
  bool served = false;
  std::string root;  // with --served: the folder served, when not the page's own
  bool help = false;
  bool version = false;
};

bool ParseCheckOptions(const std::vector<std::string>& args, CheckOptions& options,
                       std::string& error) {
  bool pageGiven = false;
  bool optionsEnded = false;
  bool rootNext = false;
  for (const std::string& arg : args) {
    if (rootNext) {
      options.root = arg;
      rootNext = false;
    } else if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--json") {
      options.json = true;
    } else if (!optionsEnded && arg == "--served") {
      options.served = true;
    } else if (!optionsEnded && arg == "--root") {
      rootNext = true;
    } else if (!optionsEnded && arg.rfind("--root=", 0) == 0) {
      options.root = arg.substr(7);
    } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
      options.help = true;
    } else if (!optionsEnded && arg == "--version") {
      options.version = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      error = "未知选项 " + arg;
      return false;
    } else if (pageGiven) {
      error = "只能检查一个网页文件";
      return false;
    } else {
      options.pageFile = arg;
      pageGiven = true;
    }
  }
  if (rootNext) {
    error = "--root 缺少文件夹";
    return false;
  }
  if (!options.root.empty() && !options.served) {
    error = "--root 只能与 --served 一起使用";
    return false;
  }
  if (!pageGiven && !options.help && !options.version) {
    error = "缺少网页文件";
    return false;
  }
  return true;
}

void Print(std::FILE* stream, const QByteArray& text) {
  std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zandrel::browser;
  CheckOptions options;
  std::string error;
  if (!ParseCheckOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "zandrel-check: %s\n\n%s", error.c_str(), kUsage);
    return kUsageError;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kComplete;
  }
  if (options.version) {
    std::printf("zandrel-check %s\n", zandrel::kVersionTag);
    return kComplete;
  }
  const QString pageFile = QFile::decodeName(options.pageFile.c_str());
  if (!QFileInfo(pageFile).isFile()) {
    std::fprintf(stderr, "zandrel-check: 找不到网页文件 %s\n", options.pageFile.c_str());
    return kUsageError;
  }

  const QString root = QFile::decodeName(options.root.c_str());
  if (!root.isEmpty() && (!QFileInfo(root).isDir() ||
                          !QFileInfo(pageFile).absoluteFilePath().startsWith(
                              QDir::cleanPath(QDir(root).absolutePath()) + QLatin1Char('/')))) {
    std::fprintf(stderr, "zandrel-check: 网页文件不在文件夹 %s 中\n", options.root.c_str());
    return kUsageError;
  }

  PrepareWithoutWindows();
  PrepareBrowser();
  // Standard error is for the check's own words, not the browser's set-up report.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  // Qt takes its own options from the command line; the check's were read above. Only the
  // program name is passed on, so a page file named like a Qt option stays a page file.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  NameApplication(app);

  QWebEngineView view;
  view.resize(kViewSize);
  CopyCheck check(&view);
  QObject::connect(&check, &CopyCheck::Finished, &app, [&] {
    const CopyCheckFindings& findings = check.Findings();
    if (options.json) {
      Print(stdout, CopyCheckJson(findings) + '\n');
    } else {
      Print(stdout, CopyCheckLines(findings).join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    if (findings.timedOut) {
      Print(stderr, "zandrel-check: 网页在限定时间内没有加载完，结果可能不全\n");
    }
    app.exit(findings.Complete() ? kComplete : kIncomplete);
  });
  view.show();
  if (!options.served) {
    check.Start(pageFile);
  } else if (!check.StartServed(pageFile, root)) {
    std::fprintf(stderr, "zandrel-check: 无法在 127.0.0.1 上提供副本\n");
    return kIncomplete;
  }
  return app.exec();
}
