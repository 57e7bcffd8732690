#include "run/seen_matches.h"

#include <gtest/gtest.h>

#include <random>

namespace zandrel {
namespace {

TEST(SeenMatches, IsASubstringTestIgnoringCaseAcrossSeams) {
  SeenMatches seen;
  EXPECT_FALSE(seen.Contains("a"));
  seen.Append("href=\"data.css\"");
  seen.Append("SRC=\"x.js\"");
  EXPECT_TRUE(seen.Contains("\"data.css\""));
  EXPECT_TRUE(seen.Contains("a.css"));         // an unquoted import inside an earlier match
  EXPECT_TRUE(seen.Contains("src=\"X.JS\""));  // letter case is ignored
  EXPECT_TRUE(seen.Contains("css\"src"));      // across the seam of two matches
  EXPECT_FALSE(seen.Contains("href=\"a.css\""));
  EXPECT_EQ(seen.Text(), "href=\"data.css\"SRC=\"x.js\"");
  seen.Clear();
  EXPECT_FALSE(seen.Contains("a"));
}

TEST(SeenMatches, GbkMatchesStartOnACharacter) {
  SeenMatches seen(Stepping::Gbk);
  seen.Append("\xB0src=\"a\"");  // "s" is the second byte of B0 73
  EXPECT_FALSE(seen.Contains("src=\"a\""));
  EXPECT_TRUE(seen.Contains("rc=\"a\""));
}

TEST(SeenMatches, AgreesWithAPlainSearch) {
  std::mt19937 random(3);
  SeenMatches seen;
  std::string plain;
  for (int i = 0; i < 400; ++i) {
    std::string piece;
    for (int k = random() % 6; k >= 0; --k) piece.push_back("abAB\"="[random() % 6]);
    EXPECT_EQ(seen.Contains(piece), FindText(plain, piece, 1, true, Stepping::Byte) != -1) << piece;
    if (random() % 2) {
      seen.Append(piece);
      plain += piece;
    }
  }
}

}  // namespace
}  // namespace zandrel
