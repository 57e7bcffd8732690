// Sizes as the command line takes them and as the failure lines show them.
#include "run/run_limits.h"

#include <gtest/gtest.h>

#include <optional>

namespace zandrel {
namespace {

// Only digits with at most one suffix k, M or G, each a power of 1024, are accepted. 17179869184
// is 2^34, so 17179869184G is 2^64 bytes and overflows, while one less fits.
TEST(RunLimitsTest, ParseByteSize) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> bytes;
  } kCases[] = {
      {"1000", 1000},
      {"64k", 64 * 1024},
      {"512M", 512ull << 20},
      {"2G", 2ull << 30},
      {"0", 0},
      {"", std::nullopt},
      {"G", std::nullopt},
      {"1.5G", std::nullopt},
      {"-1", std::nullopt},
      {"2T", std::nullopt},
      {"2GB", std::nullopt},
      {" 2G", std::nullopt},
      {"17179869184G", std::nullopt},  // 2^64 bytes does not fit
      {"17179869183G", 17179869183ull << 30},
  };
  for (const auto& c : kCases) EXPECT_EQ(ParseByteSize(c.text), c.bytes) << c.text;
}

// A unit is used only when the size is a whole number of it: 3<<29 is shown as 1536 MiB rather
// than a fraction of a GiB, and 1500 stays in bytes.
TEST(RunLimitsTest, ByteSizeText) {
  EXPECT_EQ(ByteSizeText(kDefaultMaxBytes), "2 GiB");
  EXPECT_EQ(ByteSizeText(3ull << 29), "1536 MiB");
  EXPECT_EQ(ByteSizeText(1024), "1 KiB");
  EXPECT_EQ(ByteSizeText(1500), "1500 字节");
  EXPECT_EQ(ByteSizeText(0), "0 字节");
  EXPECT_EQ(ByteLimitReason(kDefaultMaxBytes), "超过本次运行的字节数上限 2 GiB");
  EXPECT_EQ(FileLimitReason(kDefaultMaxFiles), "超过本次运行的文件数上限 20000");
}

}  // namespace
}  // namespace zandrel
