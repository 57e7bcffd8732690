#include "cli/cli_options.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

namespace zandrel {

std::string CliUsage() {
  return "用法: zandrel-cli [选项] URL\n"
         "把网页连同它用到的样式表、脚本、图片等文件保存到本地，并改写引用，使副本离线可用。\n"
         "\n"
         "  -o, --output PATH          网页保存路径（默认 ./index.html）；已有的文件夹或以 / "
         "结尾的\n"
         "                             路径表示其中的 index.html\n"
         "  -l, --layout type|path     保存方式：type 按原文件类型，path 按原网页路径（默认 "
         "type）\n"
         "  -m, --mapping-log          写出对应日志.txt（在网页所在的文件夹）\n"
         "      --mapping-log-dir DIR  把对应日志.txt 写到 DIR\n"
         "      --source FILE          从 FILE 读取网页源码，不再下载网页\n"
         "      --cookies FILE         每个请求都带上的 Netscape 格式 Cookie 文件\n"
         "  -j, --jobs N               同时下载的文件数（默认 8；1 = 逐个下载）\n"
         "  -q, --quiet                不输出运行状态行\n"
         "      --max-files N          本次运行最多保存的文件数（默认 20000）\n"
         "      --max-bytes SIZE       本次运行最多保存的字节数，可带 K、M、G（默认 2G）\n"
         "  -h, --help                 显示本帮助\n"
         "      --version              显示版本\n"
         "\n"
         "运行状态行输出到标准输出；结束时在标准错误输出一行汇总：\n"
         "“保存 N 个文件，失败 M 个，用时 T 秒”（标准错误是终端时，运行中还显示进度）。\n"
         "\n"
         "退出状态:\n"
         "  0  网页和所有文件都已保存\n"
         "  3  网页已保存，但有文件下载失败\n"
         "  1  网页无法下载或写入\n"
         "  2  用法错误\n"
         "  130  被 SIGINT（Ctrl-C）或 SIGTERM 停止（已保存的部分已本地化）\n";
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
    const std::string& arg = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = "选项 " + arg + " 需要一个值";
        return false;
      }
      out = args[++i];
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
      if (!value(options.cookieFile)) return false;
    } else if (arg == "-j" || arg == "--jobs") {
      std::string text;
      if (!value(text)) return false;
      int jobs = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
      if (ec != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > 64) {
        error = "--jobs 需要 1 到 64 之间的整数";
        return false;
      }
      options.jobs = jobs;
    } else if (arg == "--max-files") {
      std::string text;
      if (!value(text)) return false;
      std::uint64_t files = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), files);
      if (ec != std::errc() || end != text.data() + text.size() || files < 1) {
        error = "--max-files 需要一个正整数";
        return false;
      }
      options.maxFiles = files;
    } else if (arg == "--max-bytes") {
      std::string text;
      if (!value(text)) return false;
      const std::optional<std::uint64_t> bytes = ParseByteSize(text);
      if (!bytes || *bytes < 1) {
        error = "--max-bytes 需要一个正的大小，如 500M 或 2G";
        return false;
      }
      options.maxBytes = *bytes;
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
  }
  return true;
}

}  // namespace zandrel
