// MappingLog: the text of the entries, whatever their lengths and bytes.
#include "run/mapping_log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zandrel {
namespace {

std::string EntryText(const std::string& address, const std::string& path) {
  return "源地址：" + address + "\r\n保存地址：" + path + "\r\n" + std::string(70, '-') + "\r\n";
}

TEST(MappingLog, TextHoldsEveryEntryAsRecorded) {
  // Lengths around the steps of the stored lengths (127/128, 16383/16384), empty pieces, bytes
  // of every kind.
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"http://h.com/a.gif", "images/a.gif"},
      {"http://h.com/a.gif#top", "images/a.gif"},  // beginning as the entry before
      {"http://h.com/a", "images/"},               // the beginning of the entry before
      {"http://h.com/b", "img/b"},
      {"", ""},
      {std::string(127, 'a'), std::string(128, 'b')},
      {"http://h.com/" + std::string(16384 - 13, 'c'), std::string(16383, 'd')},
      {std::string("nul\0byte", 8), "图片/文件.gif"},
      {"\x80\xff\x01", std::string(300, '\x80')},
  };
  MappingLog log;
  std::string expected;
  for (const auto& [address, path] : entries) {
    log.AddMapping(address, path);
    expected += EntryText(address, path);
    EXPECT_EQ(log.Text(), expected);
  }
  log.Clear();
  EXPECT_EQ(log.Text(), "");
  log.AddMapping("http://h.com/x", "x");
  EXPECT_EQ(log.Text(), EntryText("http://h.com/x", "x"));
}

// Fixed words are not kept per entry: the log holds about what the addresses and paths take.
TEST(MappingLog, KeepsLittleMoreThanTheAddressesAndPaths) {
  MappingLog log;
  size_t pieces = 0;
  for (int i = 0; i < 10000; ++i) {
    const std::string address = "http://example.com/img/p" + std::to_string(i) + ".png";
    const std::string path = "images/p" + std::to_string(i) + ".png";
    log.AddMapping(address, path);
    pieces += address.size() + path.size();
  }
  EXPECT_LT(log.MemoryBytes(), pieces * 3 / 2);
  EXPECT_GT(log.Text().size(), pieces * 2);
}

}  // namespace
}  // namespace zandrel
