// How much one run may save: its files and its bytes (the page included), and how sizes are
// written and read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zandrel {

inline constexpr std::uint64_t kDefaultMaxFiles = 20000;
inline constexpr std::uint64_t kDefaultMaxBytes = std::uint64_t{2} * 1024 * 1024 * 1024;

// A byte count for a status line: "2 GiB", "512 MiB", "64 KiB" when it is a whole number of
// them, else "1500 字节".
std::string ByteSizeText(std::uint64_t bytes);

// "2G", "512M", "64k", "1000": a whole number with an optional suffix K, M or G (either case,
// binary multiples). nullopt for anything else, and for a size that does not fit.
std::optional<std::uint64_t> ParseByteSize(std::string_view text);

// The failure reasons of a file beyond a limit.
std::string FileLimitReason(std::uint64_t maxFiles);
std::string ByteLimitReason(std::uint64_t maxBytes);

}  // namespace zandrel
