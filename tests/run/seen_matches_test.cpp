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
  EXPECT_TRUE(seen.Contains("a.css\"SRC=\"x"));
  EXPECT_FALSE(seen.Contains("href=\"a.css\""));
  EXPECT_FALSE(seen.Contains("x.js\"href"));
  EXPECT_EQ(seen.size(), 25u);
  seen.Clear();
  EXPECT_FALSE(seen.Contains("a"));
  EXPECT_FALSE(seen.Contains("href=\"data.css\""));
}

TEST(SeenMatches, GbkMatchesStartOnACharacter) {
  SeenMatches seen(Stepping::Gbk);
  seen.Append("\xB0src=\"a\"");  // "s" is the second byte of B0 73
  EXPECT_FALSE(seen.Contains("src=\"a\""));
  EXPECT_FALSE(seen.Contains("src"));
  EXPECT_TRUE(seen.Contains("rc=\"a\""));
  // A lead byte at the end of one match takes the first byte of the next.
  seen.Append("x\xB0");
  seen.Append("url(\"b.gif\"");
  EXPECT_FALSE(seen.Contains("url(\"b.gif\""));
  EXPECT_TRUE(seen.Contains("rl(\"b.gif\""));
  seen.Append("url(\"b.gif\"");
  EXPECT_TRUE(seen.Contains("url(\"b.gif\""));
  EXPECT_TRUE(seen.Contains("url"));
}

// Random matches over a few letters, short and long, against a plain search of the text.
TEST(SeenMatches, AgreesWithAPlainSearch) {
  std::mt19937 random(3);
  for (Stepping mode : {Stepping::Byte, Stepping::Gbk}) {
    SeenMatches seen(mode);
    std::string plain;
    for (int i = 0; i < 3000; ++i) {
      std::string piece;
      for (int k = random() % (i % 3 ? 6 : 20); k >= 0; --k)
        piece.push_back("abAB\"=\xB0"[random() % (mode == Stepping::Gbk ? 7 : 6)]);
      EXPECT_EQ(seen.Contains(piece),
                FindText(plain, piece, 1, CaseSensitivity::Ignore, mode) != -1)
          << piece;
      if (random() % 2) {
        seen.Append(piece);
        plain += piece;
      }
    }
  }
}

// A run of many references keeps to 6 bytes per recorded byte.
TEST(SeenMatches, TakesAtMostSixBytesPerRecordedByte) {
  SeenMatches seen;
  for (int i = 0; i < 200000; ++i) {
    const std::string match = "src=\"images/p" + std::to_string(i * 7919 % 200000) + ".png\"";
    if (!seen.Contains(match)) seen.Append(match);
    ASSERT_LE(seen.MemoryBytes(), 6 * seen.size() + 4096) << i;
  }
  EXPECT_TRUE(seen.Contains("src=\"images/p1234.png\""));
  EXPECT_FALSE(seen.Contains("src=\"images/p200001.png\""));
}

}  // namespace
}  // namespace zandrel
