/*
 * Tests the basic text routines: 1-based FindText and FindLastText with letter case and byte or
 * GBK stepping, the Left, Right and Mid cutters, ReplaceText, RemoveSpaces and AsText. Most cases
 * run under both steppings. Separate tests pin down where GBK stepping changes a result by never
 * matching on a character's second byte, and check long texts where a needle falls near 4096-byte
 * stretch ends.
 */
#include "text/text.h"

#include <gtest/gtest.h>

namespace zandrel {
namespace {

constexpr Stepping kModes[] = {Stepping::Byte, Stepping::Gbk};

// start and expected are 1-based positions, and -1 means not found.
struct FindCase {
  const char* text;
  const char* needle;
  long start;
  CaseSensitivity letters;
  long expected;
};

TEST(FindText, CasesThatHoldInBothModes) {
  // An empty needle gives 1 even from start 2, but -1 in empty text. Ignore compares letters in
  // either case, including on "<LINK" and "HREF".
  const FindCase cases[] = {
      {"abcabc", "bc", 1, CaseSensitivity::Match, 2},
      {"abcabc", "bc", 3, CaseSensitivity::Match, 5},
      {"abcabc", "BC", 1, CaseSensitivity::Match, -1},
      {"abcabc", "BC", 1, CaseSensitivity::Ignore, 2},
      {"abc", "c", 0, CaseSensitivity::Match, 3},  // a start below 1 counts as 1
      {"abc", "c", -5, CaseSensitivity::Match, 3},
      {"abc", "a", 4, CaseSensitivity::Match, -1},  // beyond the end
      {"abc", "", 2, CaseSensitivity::Match, 1},    // empty needle in a non-empty part
      {"", "", 1, CaseSensitivity::Match, -1},
      {"abc", "abcd", 1, CaseSensitivity::Match, -1},
      {"<LINK href=a>", "<link ", 1, CaseSensitivity::Ignore, 1},
      {"xx<Link ", "<link ", 1, CaseSensitivity::Ignore, 3},
      {"HREF", "href", 1, CaseSensitivity::Ignore, 1},
      {"aHrEf", "href", 1, CaseSensitivity::Ignore, 2},
      {"[1]", "[", 1, CaseSensitivity::Ignore, 1},
  };
  for (Stepping mode : kModes)
    for (const auto& c : cases)
      EXPECT_EQ(FindText(c.text, c.needle, c.start, c.letters, mode), c.expected)
          << c.text << " / " << c.needle << " mode " << static_cast<int>(mode);
}

TEST(FindText, GbkSteppingNeverMatchesOnASecondByte) {
  // 0xB0 0x5C is one GBK character whose second byte is "\".
  const std::string text = "\xB0\x5C\\";
  // GBK stepping treats the first two bytes as one character, so the first match is the lone
  // backslash at 3. Byte stepping matches the second byte at 2.
  EXPECT_EQ(FindText(text, "\\", 1, CaseSensitivity::Match, Stepping::Gbk), 3);
  EXPECT_EQ(FindText(text, "\\", 1, CaseSensitivity::Match, Stepping::Byte), 2);
  // A letter as second byte: 0xC4 0x61 ("a").
  const std::string letters =
      "\xC4"
      "aa";
  // Ignoring case does not change the stepping. Under GBK, the "a" that ends the first character
  // is skipped.
  EXPECT_EQ(FindText(letters, "A", 1, CaseSensitivity::Ignore, Stepping::Gbk), 3);
  EXPECT_EQ(FindText(letters, "A", 1, CaseSensitivity::Ignore, Stepping::Byte), 2);
  // FindLastText follows the same rule: the only "a" is a second byte, so GBK finds none.
  EXPECT_EQ(FindLastText("\xC4"
                         "a",
                         "a", CaseSensitivity::Match, Stepping::Gbk),
            -1);
  EXPECT_EQ(FindLastText("\xC4"
                         "a",
                         "a", CaseSensitivity::Match, Stepping::Byte),
            2);
}

TEST(FindText, Utf8ThreeByteCharacterBeforeAQuoteInByteMode) {
  // "中" (E4 B8 AD) before a quote: GBK stepping would swallow the quote; byte stepping finds it.
  const std::string text = "src=\"\xE4\xB8\xAD\"x";
  // Start 6 is the first byte of the three-byte character. GBK pairs its first two bytes, then
  // pairs the third with the quote, so the quote never starts a character.
  EXPECT_EQ(FindText(text, "\"", 6, CaseSensitivity::Match, Stepping::Byte), 9);
  EXPECT_EQ(FindText(text, "\"", 6, CaseSensitivity::Match, Stepping::Gbk), -1);
}

TEST(FindLastText, FindsTheLastOccurrence) {
  for (Stepping mode : kModes) {
    // The result is the 1-based start of the last match: "xx.HTML" matches ".html" at 3.
    EXPECT_EQ(FindLastText("a/b/c", "/", CaseSensitivity::Match, mode), 4);
    EXPECT_EQ(FindLastText("a.B.b", "b", CaseSensitivity::Ignore, mode), 5);
    EXPECT_EQ(FindLastText("abc", "x", CaseSensitivity::Match, mode), -1);
    EXPECT_EQ(FindLastText("", "x", CaseSensitivity::Match, mode), -1);
    EXPECT_EQ(FindLastText("xx.HTML", ".html", CaseSensitivity::Ignore, mode), 3);
  }
}

// Needles of letters only are followed through both spellings of their first letter, a stretch
// of text at a time: matches on either side of a stretch's end, and texts where one spelling
// never comes, against a plain search.
TEST(FindText, AllLetterNeedlesOverLongTexts) {
  // The fillers make texts where "b" comes in lowercase, in uppercase or not at all, so one
  // spelling of the needle's first letter may never appear.
  for (const char* filler : {"xb", "xB", "x"}) {
    std::string text;
    while (text.size() < 3 * 4096 + 100) text += filler;
    // Insert positions sit just before and at the first 4096-byte stretch end, at 8190, and deep
    // in the third stretch.
    for (size_t at : {size_t{4094}, size_t{4095}, size_t{4096}, size_t{8190}, size_t{12000}}) {
      std::string t = text;
      // Odd positions get the capitalised spelling and even ones lowercase. Ten bytes are replaced
      // by ten, so the length stays the same.
      t.replace(at, 10, at % 2 ? "BackGround" : "background");
      size_t plainFirst = std::string::npos, plainLast = std::string::npos;
      // A plain scan gives the reference positions of the first and last match, 0-based.
      for (size_t i = 0; i + 10 <= t.size(); ++i) {
        if (!EqualsIgnoreCase(std::string_view(t).substr(i, 10), "BACKGROUND")) continue;
        if (plainFirst == std::string::npos) plainFirst = i;
        plainLast = i;
      }
      ASSERT_NE(plainFirst, std::string::npos);
      for (Stepping mode : kModes) {
        // Adding 1 turns the scan's 0-based index into the 1-based result.
        EXPECT_EQ(FindText(t, "background", 1, CaseSensitivity::Ignore, mode),
                  static_cast<long>(plainFirst) + 1);
        EXPECT_EQ(FindLastText(t, "BACKGROUND", CaseSensitivity::Ignore, mode),
                  static_cast<long>(plainLast) + 1);
        // Searching from one past the first match finds nothing, so the inserted word is the only
        // match.
        EXPECT_EQ(FindText(t, "background", static_cast<long>(plainFirst) + 2,
                           CaseSensitivity::Ignore, mode),
                  -1);
      }
    }
  }
}

TEST(TextCut, LeftRightMidClip) {
  // A length at or below zero gives empty text, and a length past the end gives the whole text.
  EXPECT_EQ(TextLeft("abc", 2), "ab");
  EXPECT_EQ(TextLeft("abc", 0), "");
  EXPECT_EQ(TextLeft("abc", -1), "");
  EXPECT_EQ(TextLeft("abc", 9), "abc");
  EXPECT_EQ(TextRight("abc", 2), "bc");
  EXPECT_EQ(TextRight("abc", 9), "abc");
  EXPECT_EQ(TextRight("abc", -2), "");
  // TextMid takes a 1-based start and a length: (2, 3) gives "bcd", while a start of 0 or past the
  // end gives empty text.
  EXPECT_EQ(TextMid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(TextMid("abcdef", 5, 9), "ef");
  EXPECT_EQ(TextMid("abc", 0, 2), "");
  EXPECT_EQ(TextMid("abc", 4, 1), "");
  EXPECT_EQ(TextMid("abc", 1, 0), "");
}

// count limits how many matches are replaced, and kAll replaces them all.
struct ReplaceCase {
  const char* text;
  const char* old;
  const char* replacement;
  long count;
  CaseSensitivity letters;
  const char* expected;
};

TEST(ReplaceText, CasesThatHoldInBothModes) {
  // Matches do not overlap, so "aa" in "aaa" is replaced once to give "ba". Each "a" in "aaaa"
  // becomes "aa", giving eight. An empty old text changes nothing.
  const ReplaceCase cases[] = {
      {"a.gif A.GIF", "a.gif", "i/a.gif", kAll, CaseSensitivity::Ignore, "i/a.gif i/a.gif"},
      {"a.gif A.GIF", "a.gif", "i/a.gif", kAll, CaseSensitivity::Match, "i/a.gif A.GIF"},
      {"aaa", "aa", "b", kAll, CaseSensitivity::Match, "ba"},  // no overlap, no rescan
      {"aaaa", "a", "aa", kAll, CaseSensitivity::Match, "aaaaaaaa"},
      {"x-x-x", "x", "y", 1, CaseSensitivity::Match, "y-x-x"},
      {"x-x-x", "x", "y", 2, CaseSensitivity::Match, "y-y-x"},
      {"abc", "", "z", kAll, CaseSensitivity::Match, "abc"},
      {"", "a", "z", kAll, CaseSensitivity::Match, ""},
      {"<LINK a><link a>", "<link a>", "", kAll, CaseSensitivity::Ignore, ""},
  };
  for (Stepping mode : kModes)
    for (const auto& c : cases)
      EXPECT_EQ(ReplaceText(c.text, c.old, c.replacement, c.count, c.letters, mode), c.expected)
          << c.text;
}

TEST(ReplaceText, GbkSecondBytesAreNotMatched) {
  const std::string text = "\xB0\x5C\\";  // one GBK character ending in "\", then "\"
  // GBK stepping leaves the character's second byte alone and replaces only the lone backslash,
  // while byte stepping replaces both.
  EXPECT_EQ(ReplaceText(text, "\\", "/", kAll, CaseSensitivity::Match, Stepping::Gbk), "\xB0\x5C/");
  EXPECT_EQ(ReplaceText(text, "\\", "/", kAll, CaseSensitivity::Match, Stepping::Byte), "\xB0//");
}

TEST(RemoveSpaces, DropsAsciiAndFullWidthSpacesOnly) {
  // Byte mode drops only the ASCII space; tab, CR and LF stay.
  EXPECT_EQ(RemoveSpaces(" a b\tc\r\n ", Stepping::Byte), "ab\tc\r\n");
  EXPECT_EQ(RemoveSpaces("a\xA1\xA1"
                         "b",
                         Stepping::Gbk),
            "ab");
  // In GBK the pair A1 A1 counts only on a character boundary: B0 A1 | A1 41.
  EXPECT_EQ(RemoveSpaces("\xB0\xA1\xA1\x41", Stepping::Gbk), "\xB0\xA1\xA1\x41");
  // In UTF-8 text the full-width space is U+3000; E3 A1 A1 is another character.
  EXPECT_EQ(RemoveSpaces("a\xE3\x80\x80"
                         "b",
                         Stepping::Byte),
            "ab");
  EXPECT_EQ(RemoveSpaces("\xE3\xA1\xA1", Stepping::Byte), "\xE3\xA1\xA1");
}

TEST(AsText, EndsAtTheFirstZeroByte) {
  // The string_view holds 5 bytes, but the text ends at the zero byte, leaving "ab".
  EXPECT_EQ(AsText(std::string_view("ab\0cd", 5)), "ab");
  EXPECT_EQ(AsText("abc"), "abc");
}

}  // namespace
}  // namespace zandrel
