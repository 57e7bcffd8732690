// zandrel-render: the render step as a program of its own, for zandrel-cli (which has no
// browser in it). It loads a page in the embedded browser without a window, records every address
// the page requested and, for a snapshot, takes the document the browser built. The request comes
// on standard input and the result goes to standard output, both as the records of
// app/render_wire.h; for a person at a terminal, the page address and options may be given on the
// command line instead.
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <string>

#include "app/render_wire.h"
#include "app/version.h"
#include "browser/browser_setup.h"
#include "browser/page_render.h"
#include "browser/program_options.h"

namespace {

constexpr int kAnswered = 0;
constexpr int kNotAnswered = 1;
constexpr int kUsageError = 2;

// A request on standard input larger than this is not a request.
constexpr size_t kMaxRequestBytes = 16 * 1024 * 1024;

const char* const kUsage =
    "用法: zandrel-render [选项] [网页地址]\n"
    "在内置浏览器中加载网页（不显示窗口），记录网页请求的每个地址；快照时还取得浏览器中的网页。\n"
    "不给网页地址时，从标准输入读取请求；结果写到标准输出（记录格式）。\n"
    "      --snapshot        同时取得浏览器中的网页（快照）\n"
    "      --timeout SECS    等待网页加载完的最长时间（默认 20）\n"
    "  -h, --help            显示本帮助\n"
    "      --version         显示版本\n";

struct RenderOptions {
  zandrel::RenderRequest request;
  bool fromArguments = false;  // the page address was given on the command line
  bool help = false;
  bool version = false;
};

bool ParseArguments(const QStringList& arguments, RenderOptions& options, QString& error) {
  QCommandLineParser parser;
  zandrel::browser::PrepareParser(parser);
  const QCommandLineOption snapshot(QStringLiteral("snapshot"));
  const QCommandLineOption timeout(QStringLiteral("timeout"), {}, QStringLiteral("seconds"));
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOptions({snapshot, timeout, help, version});
  if (!parser.parse(arguments)) {
    const QString unknown = zandrel::browser::UnknownOption(parser, arguments);
    // The only other mistake the parser finds here is the seconds missing after --timeout.
    error = unknown.isEmpty() ? QStringLiteral("--timeout 需要秒数")
                              : QStringLiteral("未知选项 ") + unknown;
    return false;
  }
  options.help = parser.isSet(help);
  options.version = parser.isSet(version);
  if (parser.isSet(snapshot)) options.request.mode = zandrel::RenderMode::Snapshot;
  if (parser.isSet(timeout)) {
    bool whole = false;
    const int seconds = parser.value(timeout).toInt(&whole);
    if (!whole || seconds <= 0 || seconds > 3600) {
      error = QStringLiteral("--timeout 需要 1 到 3600 之间的秒数");
      return false;
    }
    options.request.timeout = std::chrono::seconds(seconds);
  }
  const QStringList pages = parser.positionalArguments();
  if (pages.size() > 1) {
    error = QStringLiteral("只能加载一个网页");
    return false;
  }
  if (!pages.isEmpty()) {
    options.request.pageAddress = pages.first().toStdString();
    options.fromArguments = true;
  }
  return true;
}

std::string ReadStandardInput() {
  std::string text;
  char buffer[65536];
  while (text.size() <= kMaxRequestBytes) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

bool WriteAll(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t put = ::write(STDOUT_FILENO, text.data() + at, text.size() - at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  RenderOptions options;
  QString error;
  if (!ParseArguments(zandrel::browser::ArgumentsOf(argc, argv), options, error)) {
    std::fprintf(stderr, "zandrel-render: %s\n\n%s", error.toUtf8().constData(), kUsage);
    return kUsageError;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kAnswered;
  }
  if (options.version) {
    std::printf("zandrel-render %s\n", zandrel::kVersionTag);
    return kAnswered;
  }
  zandrel::RenderRequest request = options.request;
  if (!options.fromArguments) {
    const auto read = zandrel::DecodeRenderRequest(ReadStandardInput());
    if (!read) {
      std::fprintf(stderr, "zandrel-render: 标准输入上没有完整的请求\n");
      return kUsageError;
    }
    request = *read;
  }

  zandrel::browser::PrepareWithoutWindows();
  zandrel::browser::PrepareBrowser();
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  zandrel::browser::NameApplication(app);

  zandrel::browser::PageRender render(request);
  int status = kAnswered;
  QObject::connect(&render, &zandrel::browser::PageRender::Finished, &app, [&] {
    if (!WriteAll(zandrel::EncodeRenderResult(render.Result()))) status = kNotAnswered;
    // The answer is complete: the caller need not wait for the browser to wind down.
    ::close(STDOUT_FILENO);
    app.exit(status);
  });
  render.Start();
  if (render.IsFinished()) {
    return WriteAll(zandrel::EncodeRenderResult(render.Result())) ? kAnswered : kNotAnswered;
  }
  app.exec();
  return status;
}
