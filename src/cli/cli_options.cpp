#include "cli/cli_options.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

namespace zandrel {
namespace {

// A whole decimal number in [low, high]; nullopt otherwise.
template <typename Number>
std::optional<Number> WholeNumber(const std::string& text, Number low, Number high) {
  Number number{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end != text.data() + text.size() || number < low || number > high)
    return std::nullopt;
  return number;
}

bool HasLineBreakOrNul(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// A header name is a token of HTTP: letters, digits and !#$%&'*+-.^_`|~.
bool IsHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos)
      return false;
  }
  return true;
}

// "NAME: VALUE" with a token for NAME and no line break anywhere.
bool IsHeaderLine(const std::string& line) {
  const size_t colon = line.find(':');
  return colon != std::string::npos && IsHeaderName(std::string_view(line).substr(0, colon)) &&
         !HasLineBreakOrNul(line);
}

}  // namespace

std::string CliUsage() {
  return "用法: zandrel-cli [选项] URL\n"
         "      zandrel-cli [选项] -i FILE\n"
         "把网页连同它用到的样式表、脚本、图片等文件保存到本地，并改写引用，使副本离线可用。\n"
         "\n"
         "  -o, --output PATH          网页保存路径；已有的文件夹或以 / 结尾的路径表示其中的\n"
         "                             index.html。默认保存到当前文件夹下以网页主机命名的\n"
         "                             文件夹（端口前的 : 写作 _），如 example.org/index.html\n"
         "  -l, --layout type|path     保存方式：type 按原文件类型，path 按原网页路径（默认 "
         "type）\n"
         "  -m, --mapping-log          写出对应日志.txt（在网页所在的文件夹）\n"
         "      --mapping-log-dir DIR  把对应日志.txt 写到 DIR\n"
         "      --source FILE          从 FILE 读取网页源码，不再下载网页\n"
         "      --cookies FILE         每个请求都带上的 Netscape 格式 Cookie 文件\n"
         "  -j, --jobs N               同时下载的文件数（默认 8；1 = 逐个下载）\n"
         "      --max-files N          本次运行最多保存的文件数（默认 20000）\n"
         "      --max-bytes SIZE       本次运行最多保存的字节数，可带 K、M、G（默认 2G）\n"
         "  -q, --quiet                不输出运行状态行\n"
         "  -i, --input-file FILE      从 FILE 逐行读取网页地址（- 表示标准输入；跳过空行和\n"
         "                             以 # 开头的行），逐个保存到 -o 所指文件夹（默认当前\n"
         "                             文件夹）下以网页主机和路径命名的文件夹\n"
         "  -U, --user-agent TEXT      请求的 User-Agent（默认 " +
         std::string(kDefaultUserAgent) +
         "）\n"
         "      --header \"NAME: VALUE\" 每个请求多带的一个请求头（可重复）\n"
         "      --timeout SECS         SECS 秒收不到一个字节即放弃该文件（默认 30）\n"
         "      --tries N              连接失败、超时或 5xx 状态时每个文件最多尝试 N 次，\n"
         "                             间隔 1 秒（默认 2；4xx 状态不再尝试）\n"
         "      --no-proxy             不用环境变量 http_proxy、https_proxy、no_proxy 所指的代理\n"
         "      --render[=snapshot]    先在内置浏览器中加载网页，再下载浏览器请求的文件；\n"
         "                             snapshot 时网页文件是浏览器中的网页（快照）\n"
         "      --render-timeout SECS  等待浏览器加载完网页的最长时间（默认 20）\n"
         "  -h, --help                 显示本帮助\n"
         "      --version              显示版本\n"
         "\n"
         "运行状态行输出到标准输出；结束时在标准错误输出一行汇总：\n"
         "“保存 N 个文件，失败 M 个，用时 T 秒”（标准错误是终端时，运行中还显示进度）。\n"
         "用 -i 时每个网页各有一行汇总，最后一行是合计。\n"
         "\n"
         "退出状态:\n"
         "  0  网页和所有文件都已保存\n"
         "  3  网页已保存，但有文件下载失败\n"
         "  1  网页无法下载或写入\n"
         "  2  用法错误\n"
         "  130  被 SIGINT（Ctrl-C）或 SIGTERM 停止（已保存的部分已本地化）\n"
         "用 -i 时取各网页中最差的一个：1 重于 3，3 重于 0。\n";
}

std::string PagePathFor(const std::string& output) {
  if (!output.empty() && output.back() == '/') return output + "index.html";
  std::error_code ec;
  if (!output.empty() && std::filesystem::is_directory(output, ec)) return output + "/index.html";
  return output;
}

bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options,
                     std::string& error) {
  bool haveAddress = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // "--name=value": the value is attached.
    std::optional<std::string> attached;
    if (arg.starts_with("--") && arg.size() > 2) {
      if (const size_t equals = arg.find('='); equals != std::string::npos) {
        attached = arg.substr(equals + 1);
        arg.resize(equals);
      }
    }
    auto value = [&](std::string& out) {
      if (attached) {
        out = std::move(*attached);
        attached.reset();
        return true;
      }
      if (i + 1 >= args.size()) {
        error = "选项 " + arg + " 需要一个值";
        return false;
      }
      out = args[++i];
      return true;
    };
    // A whole number in [low, high] as the option's value, or `message` as the error.
    auto number = [&](auto& out, auto low, auto high, const char* message) {
      std::string text;
      if (!value(text)) return false;
      const auto parsed = WholeNumber(text, low, high);
      if (!parsed) {
        error = message;
        return false;
      }
      out = *parsed;
      return true;
    };

    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "-o" || arg == "--output") {
      if (!value(options.output)) return false;
    } else if (arg == "-l" || arg == "--layout") {
      std::string layout;
      if (!value(layout)) return false;
      if (layout == "type") {
        options.layout = SaveLayout::ByFileType;
      } else if (layout == "path") {
        options.layout = SaveLayout::ByPagePath;
      } else {
        error = "--layout 只接受 type 或 path";
        return false;
      }
    } else if (arg == "-m" || arg == "--mapping-log") {
      options.writeMappingLog = true;
    } else if (arg == "--mapping-log-dir") {
      if (!value(options.mappingLogDir)) return false;
      options.writeMappingLog = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--source") {
      if (!value(options.sourceFile)) return false;
    } else if (arg == "--cookies") {
      if (!value(options.fetch.cookieFile)) return false;
    } else if (arg == "-j" || arg == "--jobs") {
      if (!number(options.fetch.jobs, 1, 64, "--jobs 需要 1 到 64 之间的整数")) return false;
    } else if (arg == "--max-files") {
      if (!number(options.maxFiles, std::uint64_t{1}, UINT64_MAX, "--max-files 需要一个正整数"))
        return false;
    } else if (arg == "--max-bytes") {
      std::string text;
      if (!value(text)) return false;
      const std::optional<std::uint64_t> bytes = ParseByteSize(text);
      if (!bytes || *bytes < 1) {
        error = "--max-bytes 需要一个正的大小，如 500M 或 2G";
        return false;
      }
      options.maxBytes = *bytes;
    } else if (arg == "-i" || arg == "--input-file") {
      if (!value(options.inputFile)) return false;
      if (options.inputFile.empty()) {
        error = "--input-file 需要一个文件名（- 表示标准输入）";
        return false;
      }
    } else if (arg == "-U" || arg == "--user-agent") {
      if (!value(options.fetch.userAgent)) return false;
      if (HasLineBreakOrNul(options.fetch.userAgent)) {
        error = "--user-agent 不能含换行符";
        return false;
      }
    } else if (arg == "--header") {
      std::string header;
      if (!value(header)) return false;
      if (!IsHeaderLine(header)) {
        error = "--header 需要“名称: 值”的形式（名称不含空格，值不含换行符）";
        return false;
      }
      options.fetch.extraHeaders.push_back(std::move(header));
    } else if (arg == "--timeout") {
      int seconds = 0;
      if (!number(seconds, 1, 86400, "--timeout 需要 1 到 86400 之间的秒数")) return false;
      options.fetch.timeout = std::chrono::seconds(seconds);
    } else if (arg == "--tries") {
      if (!number(options.fetch.tries, 1, 20, "--tries 需要 1 到 20 之间的整数")) return false;
    } else if (arg == "--no-proxy") {
      options.fetch.proxyMode = ProxyMode::None;
    } else if (arg == "--render") {
      // The one value is attached: "--render snapshot" would take "snapshot" for the address.
      if (!attached) {
        options.render = RenderMode::Record;
      } else if (*attached == "snapshot") {
        options.render = RenderMode::Snapshot;
        attached.reset();
      } else {
        error = "--render 只接受 --render 或 --render=snapshot";
        return false;
      }
    } else if (arg == "--render-timeout") {
      int seconds = 0;
      if (!number(seconds, 1, 3600, "--render-timeout 需要 1 到 3600 之间的秒数")) return false;
      options.renderTimeout = std::chrono::seconds(seconds);
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      error = "未知选项: " + arg;
      return false;
    } else {
      if (haveAddress) {
        error = "只能给出一个网页地址";
        return false;
      }
      options.address = arg == "--" && i + 1 < args.size() ? args[++i] : arg;
      haveAddress = true;
    }
    if (attached) {
      error = "选项 " + arg + " 不带值";
      return false;
    }
  }
  if (!options.inputFile.empty() && haveAddress) {
    error = "-i 与网页地址只能给出一个";
    return false;
  }
  if (!options.inputFile.empty() && !options.sourceFile.empty()) {
    error = "--source 只用于一个网页，不能与 -i 同用";
    return false;
  }
  return true;
}

}  // namespace zandrel
