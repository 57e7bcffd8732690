#include "paths/safe_name.h"

#include <gtest/gtest.h>

#include <regex>

#include "encoding/convert.h"

namespace zandrel::testing {
namespace {

TEST(SafePathComponentTest, ControlCharactersAndSeparatorsBecomeUnderscores) {
  const struct {
    std::string_view name;
    std::string_view safe;
  } cases[] = {
      {"nl\r\nX-Evil: 1.gif", "nl__X-Evil: 1.gif"},
      {std::string_view("a\0b\x01\x1f\x7f.gif", 10), "a_b___.gif"},
      {"a/b\\c.gif", "a_b_c.gif"},
      {"\t", "_"},
      {"..", "__"},
      {"", "_"},
      {"caf\xC3\xA9 \xE2\x80\xA8.png", "caf\xC3\xA9 \xE2\x80\xA8.png"},  // bytes >= 0x80 stay
  };
  for (const auto& c : cases)
    EXPECT_EQ(SafePathComponent(c.name, Stepping::Byte), c.safe) << c.name;
}

// The name's bytes on disk.
size_t OnDisk(const std::string& name, Stepping mode) {
  return mode == Stepping::Gbk ? GbkToUtf8Lenient(name).size() : name.size();
}

TEST(FitNameToDiskTest, LongNamesAreCutKeepingTheirExtensionAndStayDistinct) {
  const std::string a250 = std::string(246, 'a') + ".gif";
  const std::string a300 = std::string(296, 'a') + ".gif";
  const std::string b300 = std::string(295, 'a') + "b.gif";
  const std::regex shortened("a{187}-[0-9a-f]{8}\\.gif");
  for (const std::string& name : {a250, a300, b300}) {
    const std::string fit = FitNameToDisk(name, Stepping::Byte);
    EXPECT_EQ(fit.size(), kMaxNameBytes) << fit;
    EXPECT_TRUE(std::regex_match(fit, shortened)) << fit;
  }
  EXPECT_NE(FitNameToDisk(a300, Stepping::Byte), FitNameToDisk(a250, Stepping::Byte));
  EXPECT_NE(FitNameToDisk(a300, Stepping::Byte), FitNameToDisk(b300, Stepping::Byte));
  // The same name is always cut the same way.
  EXPECT_EQ(FitNameToDisk(a300, Stepping::Byte), FitNameToDisk(a300, Stepping::Byte));

  // A name that fits is left alone; so is one of exactly 200 bytes.
  EXPECT_EQ(FitNameToDisk("a.gif", Stepping::Byte), "a.gif");
  EXPECT_EQ(FitNameToDisk(std::string(200, 'x'), Stepping::Byte), std::string(200, 'x'));

  // An extension too long to be one is cut with the rest.
  const std::string fit =
      FitNameToDisk(std::string(300, 'x') + "." + std::string(40, 'y'), Stepping::Byte);
  EXPECT_EQ(fit.size(), kMaxNameBytes);
  EXPECT_TRUE(std::regex_match(fit, std::regex("x{191}-[0-9a-f]{8}"))) << fit;
}

TEST(FitNameToDiskTest, CutsAtACharacterBoundaryAndMeasuresTheDiskBytes) {
  std::string utf8;
  for (int k = 0; k < 100; ++k) utf8 += "\xE4\xB8\xAD";  // 中, three bytes in UTF-8
  const std::string fitUtf8 = FitNameToDisk(utf8 + ".png", Stepping::Byte);
  EXPECT_LE(fitUtf8.size(), kMaxNameBytes);
  EXPECT_TRUE(IsValidUtf8(fitUtf8)) << fitUtf8;
  EXPECT_EQ(fitUtf8.substr(fitUtf8.size() - 13, 1), "-");

  // In a GBK run a two-byte character takes three bytes on disk.
  std::string gbk;
  for (int k = 0; k < 150; ++k) gbk += "\xCD\xBC";  // 图
  const std::string fitGbk = FitNameToDisk(gbk + ".gif", Stepping::Gbk);
  EXPECT_LE(OnDisk(fitGbk, Stepping::Gbk), kMaxNameBytes);
  EXPECT_GT(OnDisk(fitGbk, Stepping::Gbk), kMaxNameBytes - 3);
  const std::string stem = fitGbk.substr(0, fitGbk.size() - 13);
  EXPECT_EQ(stem.size() % 2, 0u);
  EXPECT_EQ(stem.find_first_not_of("\xCD\xBC"), std::string::npos);
}

}  // namespace
}  // namespace zandrel::testing
