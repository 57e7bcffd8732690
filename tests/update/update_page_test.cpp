/*
 * Tests the page helpers. ExtractVersion and ExtractUpdateItems take the text between markers, and
 * HoldsVersion checks that both version markers appear in order. UpdatePageText converts a body to
 * UTF-8 for display according to the charset the page declares, and the parameterised suite feeds
 * each PageTextCase through it.
 */
#include "update/update_page.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zandrel {
namespace {

// Only the first marked version is taken, and its surrounding spaces are kept; without markers the
// result is an empty string.
TEST(UpdatePageTest, VersionIsTheFirstMarkedTextUntrimmed) {
  EXPECT_EQ(ExtractVersion("x[版本]v20140101[/版本][版本]v1[/版本]"), "v20140101");
  EXPECT_EQ(ExtractVersion("[版本] v20130317 [/版本]"), " v20130317 ");
  EXPECT_EQ(ExtractVersion("no markers"), "");
}

// An empty version between the markers still counts, but a closing marker placed before the
// opening one does not.
TEST(UpdatePageTest, HoldsVersionNeedsBothMarkersInOrder) {
  EXPECT_TRUE(HoldsVersion("[版本][/版本]"));
  EXPECT_TRUE(HoldsVersion("a[版本]v2[/版本]b"));
  EXPECT_FALSE(HoldsVersion(""));
  EXPECT_FALSE(HoldsVersion("[版本]v2"));
  EXPECT_FALSE(HoldsVersion("[/版本][版本]v2"));
}

// The repeated third item is dropped while first-seen page order is kept; a page holding only a
// version yields no items.
TEST(UpdatePageTest, ItemsInPageOrderEachOnce) {
  const std::string page =
      "<p>[更新内容]修复下载[/更新内容]</p><p>[更新内容]支持https[/更新内容]</p>"
      "<p>[更新内容]修复下载[/更新内容]</p>";
  EXPECT_EQ(ExtractUpdateItems(page), (TextList{"修复下载", "支持https"}));
  EXPECT_TRUE(ExtractUpdateItems("[版本]v2[/版本]").empty());
}

// One display case: name labels the test instance, body is the raw page and text is the expected
// UTF-8 result.
struct PageTextCase {
  const char* name;
  std::string body;
  std::string text;
};

// Lets gtest label a failing case by its name instead of printing its raw bytes.
void PrintTo(const PageTextCase& c, std::ostream* os) { *os << c.name; }

class UpdatePageTextTest : public testing::TestWithParam<PageTextCase> {};

TEST_P(UpdatePageTextTest, IsUtf8ForDisplay) {
  EXPECT_EQ(UpdatePageText(GetParam().body), GetParam().text);
}

// "版本" in GBK.
const std::string kBanbenGbk = "\xB0\xE6\xB1\xBE";

// Only a declared GBK charset triggers conversion. An undecodable byte is replaced rather than
// dropped, and the text ends at an embedded zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdatePageTextTest,
    testing::ValuesIn(std::vector<PageTextCase>{
        {"Utf8Declared", R"(<meta charset="utf-8">[版本]v2[/版本])",
         R"(<meta charset="utf-8">[版本]v2[/版本])"},
        {"NothingDeclared", "[版本]v2[/版本]", "[版本]v2[/版本]"},
        {"GbkDeclared", "<meta charset=gb2312>[" + kBanbenGbk + "]v2[/" + kBanbenGbk + "]",
         "<meta charset=gb2312>[版本]v2[/版本]"},
        {"GbkWithBadByte", "<meta charset=gbk>\xFF[" + kBanbenGbk + "]",
         "<meta charset=gbk>\xEF\xBF\xBD[版本]"},
        // An undeclared GBK page is not read as GBK; its bytes are shown repaired.
        {"GbkUndeclared", "[" + kBanbenGbk + "]", "[\xEF\xBF\xBD\xE6\xB1\xBE]"},
        {"EndsAtZeroByte", std::string("[版本]v2") + '\0' + "[/版本]", "[版本]v2"},
    }),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zandrel
