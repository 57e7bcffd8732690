/*
 * Turns byte sizes into status text and back for the run limits, and words the reason given to a
 * file beyond a limit.
 */
#include "run/run_limits.h"

#include <charconv>
#include <limits>

namespace zandrel {

std::string ByteSizeText(std::uint64_t bytes) {
  static constexpr struct {
    std::uint64_t size;
    const char* name;
  } kUnits[] = {{std::uint64_t{1} << 30, " GiB"},
                {std::uint64_t{1} << 20, " MiB"},
                {std::uint64_t{1} << 10, " KiB"}};
  // Units are tried largest first and only an exact multiple takes one: 3145728 is "3 MiB", while
  // 1536 is no whole KiB and stays "1536 字节"; 0 takes no unit.
  for (const auto& unit : kUnits)
    if (bytes != 0 && bytes % unit.size == 0) return std::to_string(bytes / unit.size) + unit.name;
  return std::to_string(bytes) + " 字节";
}

std::optional<std::uint64_t> ParseByteSize(std::string_view text) {
  std::uint64_t multiple = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k':
      case 'K':
        multiple = std::uint64_t{1} << 10;
        break;
      case 'm':
      case 'M':
        multiple = std::uint64_t{1} << 20;
        break;
      case 'g':
      case 'G':
        multiple = std::uint64_t{1} << 30;
        break;
      default:
        break;
    }
    // The suffix is cut before parsing, so "64k" parses 64, and "K" alone leaves nothing and
    // fails.
    if (multiple != 1) text.remove_suffix(1);
  }
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Checked before multiplying, so the product never wraps past the largest 64-bit value.
  if (number > std::numeric_limits<std::uint64_t>::max() / multiple) return std::nullopt;
  return number * multiple;
}

std::string FileLimitReason(std::uint64_t maxFiles) {
  return "超过本次运行的文件数上限 " + std::to_string(maxFiles);
}

std::string ByteLimitReason(std::uint64_t maxBytes) {
  return "超过本次运行的字节数上限 " + ByteSizeText(maxBytes);
}

}  // namespace zandrel
