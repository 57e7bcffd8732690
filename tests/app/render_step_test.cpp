// What the status line says when the browser did not get the page: each kind of failure in the
// words the run shows, its detail where it has one.
#include "app/render_step.h"

#include <gtest/gtest.h>

namespace zandrel {
namespace {

TEST(RenderStepTest, EachFailureInItsWords) {
  using Kind = RenderError::Kind;
  const struct {
    RenderError error;
    const char* words;
  } cases[] = {
      {{Kind::NoBrowser, {}}, "浏览器无法启动"},
      {{Kind::NoBrowser, "Permission denied"}, "浏览器无法启动（Permission denied）"},
      {{Kind::NoCompanion, "zandrel-render"}, "浏览器无法启动（找不到 zandrel-render）"},
      {{Kind::NotHttp, {}}, "网页地址不是 http 或 https 地址"},
      {{Kind::LoadFailed, "net::ERR_CONNECTION_REFUSED"},
       "网页无法打开（net::ERR_CONNECTION_REFUSED）"},
      {{Kind::LoadFailed, "-105"}, "网页无法打开（错误 -105）"},
      {{Kind::Crashed, {}}, "浏览器显示网页的进程意外结束"},
      {{Kind::MemoryLimit, "1024"}, "网页占用内存超过 1024 MB"},
      {{Kind::NoDocument, {}}, "无法取得浏览器中的网页"},
      {{Kind::Stopped, {}}, "已停止"},
      {{Kind::Overdue, {}}, "浏览器没有按时结束"},
      {{Kind::AnswerTooLarge, {}}, "浏览器返回的网页过大"},
      {{Kind::CompanionFailed, {}}, "浏览器意外退出"},
  };
  for (const auto& c : cases) EXPECT_EQ(RenderErrorText(c.error), c.words) << c.words;
}

}  // namespace
}  // namespace zandrel
