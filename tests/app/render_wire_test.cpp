// The records between the run and the companion program: what goes in comes out whole, whatever
// bytes it holds, and a cut or garbled text is refused instead of half read.
#include "app/render_wire.h"

#include <gtest/gtest.h>

#include <string>

namespace zandrel {
namespace {

RenderResult FullResult() {
  RenderedPage page;
  page.seconds = 2.375;
  page.timedOut = true;
  page.addresses = {"http://a.cn/", "http://a.cn/x y.js?q=1\n2", "https://b.cn/f.woff2"};
  page.failedAddresses = {"http://a.cn/x y.js?q=1\n2"};
  page.document = std::string("<!DOCTYPE html>\n<html>页\0end 0\n\n</html>", 37);
  page.canvases = {{"canvas-1.png", std::string("\x89PNG\r\n\x1a\n\0\n", 11)},
                   {"canvas-2.png", ""}};
  return page;
}

TEST(RenderWireTest, ResultsComeBackWhole) {
  using Kind = RenderError::Kind;
  const RenderResult cases[] = {
      FullResult(),
      RenderedPage{},  // nothing recorded
      Failure(RenderError{Kind::MemoryLimit, "300"}),
      Failure(RenderError{Kind::LoadFailed, "连接被拒绝\nend 0\n"}),
      Failure(RenderError{Kind::NoCompanion, "zandrel-render"}),
      Failure(RenderError{Kind::Stopped, {}}),
      Failure(RenderError{Kind::CompanionFailed, {}}),
  };
  for (const RenderResult& result : cases) {
    const auto back = DecodeRenderResult(EncodeRenderResult(result));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, result);
  }
}

TEST(RenderWireTest, RequestsComeBackWhole) {
  RenderRequest request;
  request.pageAddress = "http://a.cn/页?x=1";
  request.mode = RenderMode::Snapshot;
  request.timeout = std::chrono::seconds(7);
  request.cookies = {{".a.cn", "/", true, true, 1900000000, "sid", "a b;c"},
                     {"b.cn", "/p", false, false, 0, "k", ""}};
  const auto back = DecodeRenderRequest(EncodeRenderRequest(request));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, request);

  const auto plain = DecodeRenderRequest("address 12\nhttp://a.cn/\nend 0\n\n");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->mode, RenderMode::Record);
  EXPECT_EQ(plain->timeout, std::chrono::seconds(20));
}

TEST(RenderWireTest, CutOrGarbledTextsAreRefused) {
  const std::string whole = EncodeRenderResult(FullResult());
  // Every cut short of the end record is refused: a companion that died mid-write.
  for (size_t size = 0; size + 1 < whole.size(); size += 7) {
    EXPECT_FALSE(DecodeRenderResult(whole.substr(0, size)).has_value()) << size;
  }
  for (const char* text : {
           "ok 1\n1\n",                           // no end
           "ok 5\n1\nend 0\n\n",                  // size past the value
           "ok 1\n1xend 0\n\n",                   // no newline after the value
           "ok x\n1\nend 0\n\n",                  // size not a number
           "ok -1\n1\nend 0\n\n",                 // negative size
           "ok 99999999999999999999\n1\n",        // size out of range
           " 1\n1\nend 0\n\n",                    // no name
           "error 7\ncrashed\nend 0\n\n",         // no ok
           "ok 1\n0\nend 0\n\n",                  // a failure of no kind
           "ok 1\n0\nerror 4\nlost\nend 0\n\n",   // a kind this side does not know
           "ok 1\n1\nseconds 3\n1,5\nend 0\n\n",  // decimal comma
           "ok 1\n1\ncanvas 3\nabc\nend 0\n\n",   // canvas without a name line
       }) {
    EXPECT_FALSE(DecodeRenderResult(text).has_value()) << text;
  }
  for (const char* text : {"mode 6\nrecord\nend 0\n\n", "address 1\na\nmode 3\nall\nend 0\n\n",
                           "address 1\na\ntimeout 1\n0\nend 0\n\n"}) {
    EXPECT_FALSE(DecodeRenderRequest(text).has_value()) << text;
  }
  // A name this side does not know is passed over.
  const auto later = DecodeRenderResult("ok 1\n1\npeak-memory 3\n100\nend 0\n\n");
  ASSERT_TRUE(later.has_value());
  EXPECT_TRUE(later->has_value());
}

// Cookies travel as Netscape lines; one that cannot be a line is left out, not sent broken.
TEST(RenderWireTest, CookiesTravelAsLinesAndABrokenOneIsLeftOut) {
  RenderRequest request;
  request.pageAddress = "http://a.cn/";
  request.cookies = {{".a.cn", "/p", true, true, 1900000000, "k", "x=y"},
                     {"a.cn", "/", false, false, 0, "bad", "a\tb"},
                     {"a.cn", "/", false, false, 0, "sid", "v1"}};
  const auto decoded = DecodeRenderRequest(EncodeRenderRequest(request));
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->cookies.size(), 2u);
  EXPECT_EQ(decoded->cookies[0], request.cookies[0]);
  EXPECT_EQ(decoded->cookies[1], request.cookies[2]);
}

}  // namespace
}  // namespace zandrel
