/*
 * Checks how a fetched update page becomes a prompt. CheckUpdatePage reads the version and update
 * items from the page body and compares the version as text with the running one. When they
 * differ, it sets ask and returns a message laid out like UpdateMessage's. The expected texts show
 * the running version as v20130317, and every prompt ends with the same question.
 */
#include "update/update_decision.h"

#include <gtest/gtest.h>

#include <string>

namespace zandrel {
namespace {

// Shared tail of every prompt; each expected message puts it straight after the last numbered item
// line.
const std::string kQuestion = "\n是否立即更新？\"是\"立即打开更新页，\"否\"下次再更新。";

TEST(UpdateMessageTest, TwoItemsLineByLine) {
  EXPECT_EQ(UpdateMessage("v20140501", {"修复下载失败", "支持https"}),
            "当前软件有更新：\n"
            "当前版本号：v20130317\n"
            "最新版本号：v20140501\n"
            "\n"
            "此次更新内容：\n"
            "1、修复下载失败\n"
            "2、支持https\n" +
                kQuestion);
}

// An identical version string gives no prompt, and the message stays empty even though the page
// lists an item.
TEST(UpdateCheckTest, SameVersionAsksNothing) {
  const UpdateDecision decision =
      CheckUpdatePage("<html>[版本]v20130317[/版本][更新内容]a[/更新内容]</html>", true);
  EXPECT_FALSE(decision.ask);
  EXPECT_EQ(decision.message, "");
}

// The same item appears twice on the page but is numbered only once, so duplicates are removed
// before numbering.
TEST(UpdateCheckTest, NewerVersionWithDuplicateItemListedOnce) {
  const UpdateDecision decision = CheckUpdatePage(
      "<meta charset=\"utf-8\">[版本]v20140501[/版本]"
      "<li>[更新内容]修复下载失败[/更新内容]</li><li>[更新内容]修复下载失败[/更新内容]</li>",
      true);
  ASSERT_TRUE(decision.ask);
  EXPECT_EQ(decision.message,
            "当前软件有更新：\n当前版本号：v20130317\n最新版本号：v20140501\n\n此次更新内容：\n"
            "1、修复下载失败\n" +
                kQuestion);
}

// Versions are compared as raw text, so the leading space makes the page version differ and
// triggers a prompt that shows the space. With no items, the list after the heading is empty.
TEST(UpdateCheckTest, SpaceInsideMarkersIsAnotherVersion) {
  const UpdateDecision decision = CheckUpdatePage("[版本] v20130317[/版本]", true);
  ASSERT_TRUE(decision.ask);
  EXPECT_EQ(decision.message,
            "当前软件有更新：\n当前版本号：v20130317\n最新版本号： v20130317\n\n此次更新内容：\n" +
                kQuestion);
}

// The page declares gb2312, so its bytes must be converted to UTF-8 before the UTF-8 markers can
// match.
TEST(UpdateCheckTest, GbkPageDeclaringGb2312IsRead) {
  // "[版本]v20140501[/版本][更新内容]中文[/更新内容]" in GBK.
  const std::string banben = "\xB0\xE6\xB1\xBE";
  const std::string page = "<meta http-equiv=Content-Type content=\"text/html; charset=gb2312\">[" +
                           banben + "]v20140501[/" + banben +
                           "][\xB8\xFC\xD0\xC2\xC4\xDA\xC8\xDD]"
                           "\xD6\xD0\xCE\xC4[/\xB8\xFC\xD0\xC2\xC4\xDA\xC8\xDD]";
  const UpdateDecision decision = CheckUpdatePage(page, true);
  ASSERT_TRUE(decision.ask);
  EXPECT_NE(decision.message.find("最新版本号：v20140501\n"), std::string::npos);
  EXPECT_NE(decision.message.find("\n1、中文\n"), std::string::npos);
}

// Each case lacks a usable version: not fetched, empty body, no version markers, or no closing
// marker.
TEST(UpdateCheckTest, NothingAskedWithoutAReadableVersion) {
  EXPECT_FALSE(CheckUpdatePage("[版本]v20140501[/版本]", false).ask);  // not fetched
  EXPECT_FALSE(CheckUpdatePage("", true).ask);
  EXPECT_FALSE(CheckUpdatePage("<html>maintenance</html>[更新内容]a[/更新内容]", true).ask);
  EXPECT_FALSE(CheckUpdatePage("[版本]v20140501", true).ask);  // cut off before the end marker
}

}  // namespace
}  // namespace zandrel
