#include "cli/cli_options.h"

#include <getopt.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>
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

namespace {

// The values getopt_long returns for the options without a short form.
enum LongOnly : int {
  kMappingLogDir = 256,
  kSource,
  kCookies,
  kMaxFiles,
  kMaxBytes,
  kHeader,
  kTimeout,
  kTries,
  kNoProxy,
  kRender,
  kRenderTimeout,
  kVersion,
};

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"output", required_argument, nullptr, 'o'},
    {"layout", required_argument, nullptr, 'l'},
    {"mapping-log", no_argument, nullptr, 'm'},
    {"mapping-log-dir", required_argument, nullptr, kMappingLogDir},
    {"quiet", no_argument, nullptr, 'q'},
    {"source", required_argument, nullptr, kSource},
    {"cookies", required_argument, nullptr, kCookies},
    {"jobs", required_argument, nullptr, 'j'},
    {"max-files", required_argument, nullptr, kMaxFiles},
    {"max-bytes", required_argument, nullptr, kMaxBytes},
    {"input-file", required_argument, nullptr, 'i'},
    {"user-agent", required_argument, nullptr, 'U'},
    {"header", required_argument, nullptr, kHeader},
    {"timeout", required_argument, nullptr, kTimeout},
    {"tries", required_argument, nullptr, kTries},
    {"no-proxy", no_argument, nullptr, kNoProxy},
    {"render", optional_argument, nullptr, kRender},
    {"render-timeout", required_argument, nullptr, kRenderTimeout},
    {nullptr, 0, nullptr, 0},
};

// "-" first: each address comes back in its place (as 1), whatever POSIXLY_CORRECT says; ":"
// next: a missing value comes back as ':', and getopt_long prints nothing of its own.
constexpr char kShortOptions[] = "-:ho:l:mqj:i:U:";

// The option as the user wrote it, for a message: "--name" without its "=value", or "-c".
std::string WrittenOption(const char* arg, int shortOption) {
  const std::string_view written = arg ? arg : "";
  if (written.starts_with("--")) return std::string(written.substr(0, written.find('=')));
  return shortOption > 0 && shortOption < 256 ? "-" + std::string(1, static_cast<char>(shortOption))
                                              : std::string(written);
}

// Applies one option and its value (nullptr when it has none) to `options`; the usage error when
// the value is not one the option takes.
Result<void, std::string> Apply(int option, const char* value, CliOptions& options) {
  const std::string text = value ? value : "";
  // A whole number in [low, high] as the option's value, or `message` as the error.
  auto number = [&](auto& out, auto low, auto high,
                    const char* message) -> Result<void, std::string> {
    const auto parsed = WholeNumber(text, low, high);
    if (!parsed) return Failure(std::string(message));
    out = *parsed;
    return {};
  };
  switch (option) {
    case 'h':
      options.help = true;
      break;
    case kVersion:
      options.version = true;
      break;
    case 'o':
      options.output = text;
      break;
    case 'l':
      if (text == "type") {
        options.layout = SaveLayout::ByFileType;
      } else if (text == "path") {
        options.layout = SaveLayout::ByPagePath;
      } else {
        return Failure(std::string("--layout 只接受 type 或 path"));
      }
      break;
    case 'm':
      options.writeMappingLog = true;
      break;
    case kMappingLogDir:
      options.mappingLogDir = text;
      options.writeMappingLog = true;
      break;
    case 'q':
      options.quiet = true;
      break;
    case kSource:
      options.sourceFile = text;
      break;
    case kCookies:
      options.fetch.cookieFile = text;
      break;
    case 'j':
      return number(options.fetch.jobs, 1, 64, "--jobs 需要 1 到 64 之间的整数");
    case kMaxFiles:
      return number(options.maxFiles, std::uint64_t{1}, UINT64_MAX, "--max-files 需要一个正整数");
    case kMaxBytes: {
      const std::optional<std::uint64_t> bytes = ParseByteSize(text);
      if (!bytes || *bytes < 1)
        return Failure(std::string("--max-bytes 需要一个正的大小，如 500M 或 2G"));
      options.maxBytes = *bytes;
      break;
    }
    case 'i':
      if (text.empty())
        return Failure(std::string("--input-file 需要一个文件名（- 表示标准输入）"));
      options.inputFile = text;
      break;
    case 'U':
      if (HasLineBreakOrNul(text)) return Failure(std::string("--user-agent 不能含换行符"));
      options.fetch.userAgent = text;
      break;
    case kHeader:
      if (!IsHeaderLine(text))
        return Failure(std::string("--header 需要“名称: 值”的形式（名称不含空格，值不含换行符）"));
      options.fetch.extraHeaders.push_back(text);
      break;
    case kTimeout: {
      int seconds = 0;
      auto parsed = number(seconds, 1, 86400, "--timeout 需要 1 到 86400 之间的秒数");
      if (parsed) options.fetch.timeout = std::chrono::seconds(seconds);
      return parsed;
    }
    case kTries:
      return number(options.fetch.tries, 1, 20, "--tries 需要 1 到 20 之间的整数");
    case kNoProxy:
      options.fetch.proxyMode = ProxyMode::None;
      break;
    case kRender:
      // The one value is attached: "--render snapshot" takes "snapshot" for the address.
      if (!value) {
        options.render = RenderMode::Record;
      } else if (text == "snapshot") {
        options.render = RenderMode::Snapshot;
      } else {
        return Failure(std::string("--render 只接受 --render 或 --render=snapshot"));
      }
      break;
    case kRenderTimeout: {
      int seconds = 0;
      auto parsed = number(seconds, 1, 3600, "--render-timeout 需要 1 到 3600 之间的秒数");
      if (parsed) options.renderTimeout = std::chrono::seconds(seconds);
      return parsed;
    }
  }
  return {};
}

}  // namespace

Result<CliOptions, std::string> ParseCliOptions(const std::vector<std::string>& args) {
  // getopt_long reads a C argument vector; it gets copies, so the caller's strings stay as given.
  std::vector<std::string> copies;
  copies.reserve(args.size() + 1);
  copies.emplace_back("zandrel-cli");
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  CliOptions options;
  std::vector<std::string> addresses;
  // getopt_long keeps its place in globals: 0 starts it afresh for this vector.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int option = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (option == -1) break;
    // The argument getopt_long has just read (for a value it took, the one before it).
    const char* arg = optind >= 1 && optind <= argc ? argv[static_cast<size_t>(optind) - 1] : "";
    if (option == 1) {
      addresses.emplace_back(optarg);
    } else if (option == ':') {
      return Failure("选项 " + WrittenOption(arg, optopt) + " 需要一个值");
    } else if (option == '?') {
      // A known option given a value it does not take ("--quiet=yes"), or an unknown one.
      if (optopt != 0 && std::string_view(arg).starts_with("--"))
        return Failure("选项 " + WrittenOption(arg, optopt) + " 不带值");
      return Failure("未知选项: " + WrittenOption(arg, optopt));
    } else if (auto applied = Apply(option, optarg, options); !applied) {
      return Failure(std::move(applied.error()));
    }
  }
  // What follows "--" is an address, also when it begins with "-".
  for (int k = optind; k < argc; ++k) addresses.emplace_back(argv[static_cast<size_t>(k)]);

  if (addresses.size() > 1) return Failure(std::string("只能给出一个网页地址"));
  if (!addresses.empty()) options.address = addresses.front();
  if (!options.inputFile.empty() && !addresses.empty())
    return Failure(std::string("-i 与网页地址只能给出一个"));
  if (!options.inputFile.empty() && !options.sourceFile.empty())
    return Failure(std::string("--source 只用于一个网页，不能与 -i 同用"));
  return options;
}

}  // namespace zandrel
