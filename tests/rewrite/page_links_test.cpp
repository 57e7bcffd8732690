#include "rewrite/page_links.h"

#include <gtest/gtest.h>

namespace zandrel::testing {
namespace {

// The page http://h.com/d/p.html saved as site/index.html.
class PageLinksTest : public ::testing::Test {
 protected:
  // State keeps its constructed values, so a test that needs a base address or GBK stepping sets
  // it before calling Links.
  PageLinksTest() {
    job.pageAddress = "http://h.com/d/p.html";
    job.pageDirectoryAddress = "http://h.com/d/";
    job.pageSavePath = "site/index.html";
  }
  // Job and state are passed on each call, so a test may change either between calls and the next
  // call sees the change.
  std::string Links(std::string_view page) { return PointLinksAtTheWeb(std::string(page), job, state); }

  GrabJob job;
  RunState state;
};

TEST_F(PageLinksTest, LinksToOtherPagesGetTheirAbsoluteAddress) {
  const struct {
    const char* page;
    const char* expected;
  } cases[] = {
      {"<a href=\"ch02.html\">", "<a href=\"http://h.com/d/ch02.html\">"},
      {"<a href='../up.html#s'>", "<a href='http://h.com/up.html#s'>"},
      {"<a href=/top/x.php?id=1>", "<a href=http://h.com/top/x.php?id=1>"},
      {"<a href=\"//other.com/y\">", "<a href=\"http://other.com/y\">"},
      {"<a href=\"?page=2\">", "<a href=\"http://h.com/d/p.html?page=2\">"},
      {"<a href=\"go.php?u=http://e.com/\">", "<a href=\"http://h.com/d/go.php?u=http://e.com/\">"},
      {"<a href=\" ch02.html \">", "<a href=\" http://h.com/d/ch02.html \">"},
      {"<area shape=rect href=map.html>", "<area shape=rect href=http://h.com/d/map.html>"},
      {"<form method=get action=\"search.php\">",
       "<form method=get action=\"http://h.com/d/search.php\">"},
      {"<iframe src=\"frame.html\"></iframe><frame src=f.html>",
       "<iframe src=\"http://h.com/d/frame.html\"></iframe><frame src=http://h.com/d/f.html>"},
      {"<link rel=\"next\" href=\"ch02.html\"><link rel=alternate href=/feed>",
       "<link rel=\"next\" href=\"http://h.com/d/ch02.html\"><link rel=alternate "
       "href=http://h.com/feed>"},
      // Tags as a browser reads them.
      {"<A\nclass=x\nHREF = \"ch03.html\">", "<A\nclass=x\nHREF = \"http://h.com/d/ch03.html\">"},
      // The page itself is the saved page.
      {"<a href=\"p.html#intro\">", "<a href=\"index.html#intro\">"},
      {"<a href=\"./p.html\"><a href=\"../d/p.html\">",
       "<a href=\"index.html\"><a href=\"index.html\">"},
      {"<link rel=canonical href=\"/d/p.html\">", "<link rel=canonical href=\"index.html\">"},
      {"<a href=\"p.html?x=1\">", "<a href=\"http://h.com/d/p.html?x=1\">"},
      // These stay: empty, fragments, values with a scheme.
      {"<a href=\"\"><a href=\"#top\"><a href>", "<a href=\"\"><a href=\"#top\"><a href>"},
      {"<a href=\"mailto:x@h.com\"><a href=\"javascript:void(0)\"><a href=\"HTTPS://x.com/\">",
       "<a href=\"mailto:x@h.com\"><a href=\"javascript:void(0)\"><a href=\"HTTPS://x.com/\">"},
      {"<a href=\"http://h.com/d/p.html\">", "<a href=\"http://h.com/d/p.html\">"},
      {"<form action=\"\">", "<form action=\"\">"},
      // Not links to pages.
      {"<link rel=stylesheet href=a.css><link rel=\"shortcut icon\" href=f.ico><link href=b.css>",
       "<link rel=stylesheet href=a.css><link rel=\"shortcut icon\" href=f.ico><link href=b.css>"},
      {"<img src=\"a.html\"><script src=\"s.js\"></script><embed src=\"m.swf\">",
       "<img src=\"a.html\"><script src=\"s.js\"></script><embed src=\"m.swf\">"},
      {"<script>w('<a href=\"' + u + '\">');</script><!-- <a href=\"x.html\"> -->",
       "<script>w('<a href=\"' + u + '\">');</script><!-- <a href=\"x.html\"> -->"},
  };
  // The failing page is printed with the message, since every case shares one loop.
  for (const auto& c : cases) EXPECT_EQ(Links(c.page), c.expected) << c.page;
}

// A base address takes the place of the page directory, and "//c.com/" takes the base's https
// scheme.
TEST_F(PageLinksTest, TheBaseAddressAndTheSchemeOfThePage) {
  state.baseAddress = "https://b.com/x/";
  EXPECT_EQ(Links("<a href=\"y.html\"><a href=\"/z.html\"><a href=\"//c.com/\">"),
            "<a href=\"https://b.com/x/y.html\"><a href=\"https://b.com/z.html\">"
            "<a href=\"https://c.com/\">");
  state.baseAddress.clear();
  job.pageAddress = "https://h.com/";
  job.pageDirectoryAddress = "https://h.com/";
  EXPECT_EQ(Links("<a href=\"//c.com/\"><a href=\"/\"><a href=\"/#top\">"),
            "<a href=\"https://c.com/\"><a href=\"index.html\"><a href=\"index.html#top\">");
}

TEST_F(PageLinksTest, GbkPage) {
  // Reset(Stepping::Gbk) makes the state step through the page in GBK mode.
  state.Reset(Stepping::Gbk);
  // "目录" in GBK is C4 BF C2 BC: the page's bytes are kept as they are.
  const std::string page = "<a title=\"\xC4\xBF\xC2\xBC\" href=\"\xC4\xBF.html\">";
  EXPECT_EQ(Links(page), "<a title=\"\xC4\xBF\xC2\xBC\" href=\"http://h.com/d/\xC4\xBF.html\">");
}

}  // namespace
}  // namespace zandrel::testing
