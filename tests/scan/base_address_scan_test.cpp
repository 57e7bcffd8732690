/*
 * Checks that ScanBaseAddress returns the href of the first base tag, in either letter case, with
 * any quoting or none. It returns an empty text when there is no base tag, when the first base tag
 * has no href, or when the quoted value is never closed.
 */
#include <gtest/gtest.h>

#include "scan/scanners.h"

namespace zandrel {
namespace {

TEST(ScanBaseAddress, TakesTheFirstBaseTagsHref) {
  const struct {
    const char* page;
    const char* base;
  } cases[] = {
      {"<p>no base</p>", ""},
      {"<base href=\"/static/site/\">", "/static/site/"},
      {"<BASE HREF='/static/site/'>", "/static/site/"},
      {"<base href=/static/site/ />", "/static/site/"},
      {"<base target=\"_blank\"><base href=\"/x/\">", ""},
      {"<base href=\"site/\">", "site/"},
      {"<base href=\"/s/?a=1\">", "/s/?a=1"},
      {"<base href=\"/s/", ""},
      {"<base href=\"/s/>", ""},
      {"<base href=\"http://cdn.h.com/a/\" target=\"_top\">", "http://cdn.h.com/a/"},
  };
  // Each page is run in both steppings, so the GBK walk must give the same answer as the byte walk
  // on these ASCII pages.
  for (const auto& c : cases)
    for (Stepping mode : {Stepping::Byte, Stepping::Gbk})
      EXPECT_EQ(ScanBaseAddress(c.page, mode), c.base) << c.page;
}

}  // namespace
}  // namespace zandrel
