// The one Netscape cookie-file reader and writer: lines read, lines refused, lines written back.
#include "run/cookie.h"

#include <gtest/gtest.h>

namespace zandrel {
namespace {

// Each valid line must parse to the listed Cookie, be written back, and parse again to the same
// value; each invalid line must give no value.
TEST(CookieTest, ReadsLinesAndWritesThemBack) {
  struct Case {
    const char* line;
    bool valid;
    // For a refused line the expected Cookie is left empty and is never compared, because the loop
    // moves on to the next case.
    Cookie cookie;
  };
  // The column after the domain has no member of its own: TRUE is read as a leading dot on the
  // domain, so "a.cn\tTRUE" gives ".a.cn". A trailing CR is dropped, an empty path reads as "/",
  // and a "#HttpOnly_" prefix sets httpOnly. Refused lines include a non-number or empty expiry,
  // six or eight fields, an empty domain or name, and a CR that is not last.
  const Case cases[] = {
      {"a.cn\tFALSE\t/\tFALSE\t0\tsid\tv1", true, {"a.cn", "/", false, false, 0, "sid", "v1"}},
      {".a.cn\tTRUE\t/p\tTRUE\t1900000000\tk\tx=y",
       true,
       {".a.cn", "/p", true, false, 1900000000, "k", "x=y"}},
      {"a.cn\tTRUE\t/\tFALSE\t0\tk\tv\r", true, {".a.cn", "/", false, false, 0, "k", "v"}},
      {"#HttpOnly_a.cn\tFALSE\t/\tFALSE\t0\tk\t", true, {"a.cn", "/", false, true, 0, "k", ""}},
      {"a.cn\tFALSE\t\tFALSE\t0\tk\tv", true, {"a.cn", "/", false, false, 0, "k", "v"}},
      {"# Netscape HTTP Cookie File", false, {}},
      {"", false, {}},
      {"a.cn\tFALSE\t/\tFALSE\tsoon\tk\tv", false, {}},
      {"a.cn\tFALSE\t/\tFALSE\t\tk\tv", false, {}},
      {"a.cn\tFALSE\t/\tFALSE\t0\tk", false, {}},
      {"a.cn\tFALSE\t/\tFALSE\t0\tk\tv\textra", false, {}},
      {"\tFALSE\t/\tFALSE\t0\tk\tv", false, {}},
      {"a.cn\tFALSE\t/\tFALSE\t0\t\tv", false, {}},
      {"a.cn\tFALSE\t/\tFALSE\t0\tk\tv\rSet-Cookie: x=1", false, {}},
  };
  for (const Case& c : cases) {
    const auto cookie = ParseNetscapeCookieLine(c.line);
    // ASSERT ends the test on a mismatch, so *cookie below is never read from an empty optional.
    ASSERT_EQ(cookie.has_value(), c.valid) << c.line;
    if (!c.valid) continue;
    EXPECT_EQ(*cookie, c.cookie) << c.line;
    const auto line = NetscapeCookieLine(*cookie);
    ASSERT_TRUE(line.has_value()) << c.line;
    // Comparing the two optionals shows that the written line loses nothing the parser kept.
    EXPECT_EQ(ParseNetscapeCookieLine(*line), cookie) << c.line;
  }
}

TEST(CookieTest, WritesTheFieldsInFileOrder) {
  // A leading dot writes TRUE in the second column, the third member fills the fourth column, and
  // httpOnly writes the "#HttpOnly_" prefix rather than a flag.
  Cookie cookie{".example.com", "/p", true, false, 0, "n", "v"};
  EXPECT_EQ(NetscapeCookieLine(cookie).value(), ".example.com\tTRUE\t/p\tTRUE\t0\tn\tv");
  cookie = {"example.com", "/p", false, true, 2000000000, "n", "v"};
  EXPECT_EQ(NetscapeCookieLine(cookie).value(),
            "#HttpOnly_example.com\tFALSE\t/p\tFALSE\t2000000000\tn\tv");
}

// A field that would split the line or start another one is refused, in every field.
TEST(CookieTest, RefusesWhatCannotBeOneLine) {
  const Cookie sound{"a.cn", "/", false, false, 0, "k", "v"};
  const struct {
    const char* name;
    Cookie cookie;
    CookieLineError error;
  } cases[] = {
      {"tab in value",
       {"a.cn", "/", false, false, 0, "k", "a\tb"},
       CookieLineError::BreakingCharacter},
      {"LF in value",
       {"a.cn", "/", false, false, 0, "k", "a\nb"},
       CookieLineError::BreakingCharacter},
      {"CR in name",
       {"a.cn", "/", false, false, 0, "k\r", "v"},
       CookieLineError::BreakingCharacter},
      {"tab in domain",
       {"a.cn\t", "/", false, false, 0, "k", "v"},
       CookieLineError::BreakingCharacter},
      {"LF in path",
       {"a.cn", "/\n", false, false, 0, "k", "v"},
       CookieLineError::BreakingCharacter},
      {"NUL in value",
       {"a.cn", "/", false, false, 0, "k", std::string("a\0b", 3)},
       CookieLineError::BreakingCharacter},
      {"no name", {"a.cn", "/", false, false, 0, "", "v"}, CookieLineError::Nameless},
      {"no domain", {"", "/", false, false, 0, "k", "v"}, CookieLineError::Nameless},
  };
  // The unchanged cookie is written first, so each refusal below comes from its one altered field.
  ASSERT_TRUE(NetscapeCookieLine(sound).has_value());
  for (const auto& c : cases) {
    const auto line = NetscapeCookieLine(c.cookie);
    ASSERT_FALSE(line.has_value()) << c.name;
    EXPECT_EQ(line.error(), c.error) << c.name;
  }
}

TEST(CookieTest, ReadsAFileSkippingWhatIsNoCookie) {
  // Comment, blank and unparsable lines are skipped, and CR LF, LF and a last line with no line
  // end are all read.
  const auto file = ParseNetscapeCookies(
      "# Netscape HTTP Cookie File\r\n\r\n"
      "a.cn\tFALSE\t/\tFALSE\t0\ta\t1\r\n"
      "broken line\n"
      "#HttpOnly_b.cn\tFALSE\t/\tFALSE\t0\tb\t2");
  ASSERT_EQ(file.size(), 2u);
  EXPECT_EQ(file[0].name, "a");
  EXPECT_EQ(file[0].value, "1");
  EXPECT_EQ(file[1].name, "b");
  EXPECT_TRUE(file[1].httpOnly);
}

}  // namespace
}  // namespace zandrel
