// Where the pages of a copy go, and how one file of the copy reaches another.
#include "paths/page_path.h"

#include <gtest/gtest.h>

#include "paths/relative_path.h"
#include "paths/request_address_of.h"

namespace zandrel {
namespace {

// Each expected path climbs with ".." once for every folder of the first file that the second does
// not share, so "a/b/c.html" to "a/d/e.gif" shares "a", leaves "b" and gives "../d/e.gif"; folders
// match only as whole names, so "ab" and "a" share nothing.
TEST(RelativePath, FromOneFileOfTheCopyToAnother) {
  const struct {
    const char* from;
    const char* to;
    const char* relative;
  } cases[] = {
      {"index.html", "css/x.css", "css/x.css"},
      {"admin/tables.html", "css/x.css", "../css/x.css"},
      {"admin/tables.html", "admin/charts.html", "charts.html"},
      {"admin/tables.html", "index.html", "../index.html"},
      {"a/b/c.html", "a/d/e.gif", "../d/e.gif"},
      {"ab/x.html", "a/y.html", "../a/y.html"},  // whole folder names only
      {"a/x.html", "ab/y.html", "../ab/y.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(RelativePath(c.from, c.to), c.relative) << c.from;
}

// An address ending in a folder gets index.html, one without an extension or with a query gains
// ".html" after the query is dropped, a fragment goes, and an address above the start folder is
// placed from the host root.
TEST(PagePath, EachPageAtItsPathFromTheStartFolder) {
  const struct {
    const char* address;
    const char* path;
  } cases[] = {
      {"http://h/t/admin/tables.html", "admin/tables.html"},
      {"http://h/t/docs/", "docs/index.html"},
      {"http://h/t/admin/tables", "admin/tables.html"},
      {"http://h/t/list.php?id=2", "list.php.html"},
      {"http://h/t/x.HTM#top", "x.HTM"},
      {"http://h/other/x.html", "other/x.html"},  // above the start folder: from the root
      {"http://h", "index.html"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProposedPagePath(c.address, "http://h/t/", Stepping::Byte), c.path) << c.address;
}

// A name already reserved for another address gets "-2" before its extension, while an address
// saved before keeps its name; another query of the same file is another address, so it becomes
// "c.php-2.html".
TEST(PagePath, AnotherQueryOrAFileOfTheNameGetsADistinctName) {
  RunState state;
  state.ledger.ReservePageName(RequestAddressOf("http://h/t/"), "index.html");
  EXPECT_EQ(PagePath("http://h/t/index.html", "http://h/t/", state), "index-2.html");
  state.ledger.MarkSaved(RequestAddressOf("http://h/t/c.php?m=1"), "c.php.html", "d", {});
  EXPECT_EQ(PagePath("http://h/t/c.php?m=1", "http://h/t/", state), "c.php.html");
  EXPECT_EQ(PagePath("http://h/t/c.php?m=2", "http://h/t/", state), "c.php-2.html");
}

// DocumentFolderOf drops the query and the last segment and gives a bare host a slash; SameSite
// ignores the case of scheme and host and treats port 80 as no port, but tells other ports and
// schemes apart.
TEST(PagePath, DocumentFoldersAndSites) {
  EXPECT_EQ(DocumentFolderOf("http://h/admin/tables?x=1"), "http://h/admin/");
  EXPECT_EQ(DocumentFolderOf("http://h"), "http://h/");
  EXPECT_TRUE(SameSite("HTTP://H:80/a", "http://h/b"));
  EXPECT_FALSE(SameSite("http://h:8080/a", "http://h/a"));
  EXPECT_FALSE(SameSite("https://h/a", "http://h/a"));
}

}  // namespace
}  // namespace zandrel
