// zandrel-check: opens a saved page in the embedded browser, without a window and without the web,
// and lists what the browser could not find. The page is opened from disk, or with --served from
// a web server on 127.0.0.1 that serves the copy's folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <cstdio>

#include "app/version.h"
#include "browser/browser_setup.h"
#include "browser/copy_check.h"
#include "browser/copy_check_report.h"
#include "browser/program_options.h"

namespace {

constexpr int kComplete = 0;
constexpr int kIncomplete = 1;
constexpr int kUsageError = 2;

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
  QString pageFile;
  bool json = false;
  bool served = false;
  QString root;  // with --served: the folder served, when not the page's own
  bool help = false;
  bool version = false;
};

bool ParseCheckOptions(const QStringList& arguments, CheckOptions& options, QString& error) {
  QCommandLineParser parser;
  zandrel::browser::PrepareParser(parser);
  const QCommandLineOption json(QStringLiteral("json"));
  const QCommandLineOption served(QStringLiteral("served"));
  const QCommandLineOption root(QStringLiteral("root"), {}, QStringLiteral("folder"));
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOptions({json, served, root, help, version});
  if (!parser.parse(arguments)) {
    const QString unknown = zandrel::browser::UnknownOption(parser, arguments);
    // The only other mistake the parser finds here is the folder missing after --root.
    error = unknown.isEmpty() ? QStringLiteral("--root 缺少文件夹")
                              : QStringLiteral("未知选项 ") + unknown;
    return false;
  }
  options.json = parser.isSet(json);
  options.served = parser.isSet(served);
  options.root = parser.value(root);
  options.help = parser.isSet(help);
  options.version = parser.isSet(version);
  const QStringList pages = parser.positionalArguments();
  if (pages.size() > 1) {
    error = QStringLiteral("只能检查一个网页文件");
    return false;
  }
  if (parser.isSet(root) && !options.served) {
    error = QStringLiteral("--root 只能与 --served 一起使用");
    return false;
  }
  if (pages.isEmpty() && !options.help && !options.version) {
    error = QStringLiteral("缺少网页文件");
    return false;
  }
  if (!pages.isEmpty()) options.pageFile = pages.first();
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
  QString error;
  if (!ParseCheckOptions(ArgumentsOf(argc, argv), options, error)) {
    std::fprintf(stderr, "zandrel-check: %s\n\n%s", error.toUtf8().constData(), kUsage);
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
  const QString& pageFile = options.pageFile;
  if (!QFileInfo(pageFile).isFile()) {
    std::fprintf(stderr, "zandrel-check: 找不到网页文件 %s\n",
                 QFile::encodeName(pageFile).constData());
    return kUsageError;
  }

  const QString& root = options.root;
  if (!root.isEmpty() && (!QFileInfo(root).isDir() ||
                          !QFileInfo(pageFile).absoluteFilePath().startsWith(
                              QDir::cleanPath(QDir(root).absolutePath()) + QLatin1Char('/')))) {
    std::fprintf(stderr, "zandrel-check: 网页文件不在文件夹 %s 中\n",
                 QFile::encodeName(root).constData());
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

  // The page is laid out in the check's own view, as on a common desktop screen.
  CopyCheck check(nullptr);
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
  if (!options.served) {
    check.Start(pageFile);
  } else if (!check.StartServed(pageFile, root)) {
    std::fprintf(stderr, "zandrel-check: 无法在 127.0.0.1 上提供副本\n");
    return kIncomplete;
  }
  return app.exec();
}
