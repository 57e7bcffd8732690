/*
 * Tests the conversions between GBK and UTF-8. LocalToUtf8 refuses a whole input that is not valid
 * GBK. Utf8ToLocal sends anything it cannot convert through the lenient decoder. The two lenient
 * decoders never fail, and the last test covers the UTF-8 check and repair. Each table case's name
 * becomes its test name.
 */
#include "encoding/convert.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zandrel {
namespace {

// "中文" and "修复了下载失败" in both encodings.
const std::string kZhongwenGbk = "\xD6\xD0\xCE\xC4";
const std::string kZhongwenUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";
const std::string kFixGbk = "\xD0\xDE\xB8\xB4\xC1\xCB\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC";
const std::string kFixUtf8 = "修复了下载失败";
const std::string kReplacement = "\xEF\xBF\xBD";
const std::string kEmoji = "\xF0\x9F\x98\x80";

TEST(ConvertTest, ChineseTextRoundTrips) {
  // ASCII markup, CR LF and a two-byte GBK symbol sit beside the Chinese text, so ASCII must pass
  // through unchanged and both directions must give the same bytes back. The lenient decoder must
  // agree with the strict one on valid input.
  const std::string gbk = "<p>" + kFixGbk + "</p>\r\n" + kZhongwenGbk + "\xA1\xA1!";
  const std::string utf8 = "<p>" + kFixUtf8 + "</p>\r\n" + kZhongwenUtf8 + "\u3000!";
  EXPECT_EQ(LocalToUtf8(gbk), utf8);
  EXPECT_EQ(Utf8ToLocal(utf8), gbk);
  EXPECT_EQ(GbkToUtf8Lenient(gbk), utf8);
}

TEST(ConvertTest, LocalToUtf8RefusesInvalidGbkWhole) {
  // An empty result stands both for empty input and for any refused input. Valid characters before
  // the bad byte are lost as well.
  EXPECT_EQ(LocalToUtf8(""), "");
  EXPECT_EQ(LocalToUtf8(kZhongwenGbk + "\xFF"), "");
  EXPECT_EQ(LocalToUtf8("abc\xD6"), "");     // a lead byte cut off at the end
  EXPECT_EQ(LocalToUtf8("a\xAA\xA1z"), "");  // a pair with no character
}

struct Utf8ToLocalCase {
  const char* name;
  std::string utf8;
  std::string local;
};

// gtest prints a parameter through PrintTo, so a failure shows the case name instead of raw bytes.
void PrintTo(const Utf8ToLocalCase& c, std::ostream* os) { *os << c.name; }

class Utf8ToLocalTest : public testing::TestWithParam<Utf8ToLocalCase> {};

TEST_P(Utf8ToLocalTest, Converts) { EXPECT_EQ(Utf8ToLocal(GetParam().utf8), GetParam().local); }

// The lambda makes each case name the test name, so the names must stay unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToLocalTest,
    testing::ValuesIn(std::vector<Utf8ToLocalCase>{
        {"Empty", "", ""},
        {"Ascii", "plain <b>ASCII</b> 123\r\n", "plain <b>ASCII</b> 123\r\n"},
        {"Chinese", kZhongwenUtf8, kZhongwenGbk},
        // Anything the converter refuses goes through the lenient decoder as a whole.
        {"InvalidByte", "a\xFF" + kZhongwenUtf8, "a?" + kZhongwenGbk},
        {"NoGbkForm", kZhongwenUtf8 + kEmoji + "!", kZhongwenGbk + "?!"},
        {"ByteOrderMarkDropped", "\xEF\xBB\xBF" + kZhongwenUtf8, kZhongwenGbk},
    }),
    [](const auto& info) { return info.param.name; });

struct LenientCase {
  const char* name;
  std::string utf8;
  std::string local;
};

void PrintTo(const LenientCase& c, std::ostream* os) { *os << c.name; }

class DecodeUtf8LenientTest : public testing::TestWithParam<LenientCase> {};

TEST_P(DecodeUtf8LenientTest, NeverFails) {
  EXPECT_EQ(DecodeUtf8Lenient(GetParam().utf8), GetParam().local);
}

// The count of '?' follows the lengths NextUtf8Sequence reports in utf8_test. A sequence cut off
// by ASCII or by the end gives one '?'. An overlong, surrogate or above-range lead stands alone,
// so each of its bytes gives a '?' (two, three and four here). A byte order mark is dropped only
// at the front; a later one becomes '?'.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeUtf8LenientTest,
                         testing::ValuesIn(std::vector<LenientCase>{
                             {"Empty", "", ""},
                             {"Valid", "x" + kZhongwenUtf8, "x" + kZhongwenGbk},
                             {"LoneContinuation",
                              "a\x80"
                              "b",
                              "a?b"},
                             {"CutSequenceThenAscii", "\xE4\xB8x", "?x"},
                             {"CutSequenceAtEnd", kZhongwenUtf8 + "\xE6\x96", kZhongwenGbk + "?"},
                             {"Overlong", "\xC0\xAF", "??"},
                             {"Surrogate", "\xED\xA0\x80", "???"},
                             {"AboveUnicode", "\xF4\x90\x80\x80", "????"},
                             {"NoGbkForm", "a" + kEmoji + "\xE2\x82\xAC", "a?\x80"},
                             {"ByteOrderMarkOnlyAtFront",
                              "\xEF\xBB\xBF"
                              "a\xEF\xBB\xBF",
                              "a?"},
                         }),
                         [](const auto& info) { return info.param.name; });

struct GbkLenientCase {
  const char* name;
  std::string gbk;
  std::string utf8;
};

void PrintTo(const GbkLenientCase& c, std::ostream* os) { *os << c.name; }

class GbkToUtf8LenientTest : public testing::TestWithParam<GbkLenientCase> {};

TEST_P(GbkToUtf8LenientTest, NeverFails) {
  EXPECT_EQ(GbkToUtf8Lenient(GetParam().gbk), GetParam().utf8);
}

// An unmapped lead followed by an ASCII byte gives up only the lead. An unmapped pair of two high
// bytes becomes a single kReplacement. In the last case, the first two UTF-8 bytes form a mapped
// GBK pair, and the third byte is a lead with nothing after it.
INSTANTIATE_TEST_SUITE_P(Cases, GbkToUtf8LenientTest,
                         testing::ValuesIn(std::vector<GbkLenientCase>{
                             {"Empty", "", ""},
                             {"BadByteBetweenCharacters", "\xD6\xD0\xFF\xCE\xC4",
                              "\xE4\xB8\xAD" + kReplacement + "\xE6\x96\x87"},
                             // An unmapped pair whose second byte is ASCII keeps that byte.
                             {"UnmappedPairWithAsciiSecond", "\xA1@x", kReplacement + "@x"},
                             {"UnmappedPairTakenWhole",
                              "\xAA\xA1"
                              "x",
                              kReplacement + "x"},
                             {"LeadByteAtEnd", "a/\xD6", "a/" + kReplacement},
                             {"Utf8BytesReadAsGbk", kZhongwenUtf8.substr(0, 3),
                              "\xE6\xB6\x93" + kReplacement},
                         }),
                         [](const auto& info) { return info.param.name; });

TEST(ConvertTest, Utf8ValidityAndRepair) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("abc" + kZhongwenUtf8 + kEmoji));
  EXPECT_FALSE(IsValidUtf8(kZhongwenGbk));
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));
  EXPECT_FALSE(IsValidUtf8(kZhongwenUtf8.substr(0, 5)));
  EXPECT_EQ(RepairUtf8("ok" + kZhongwenUtf8), "ok" + kZhongwenUtf8);
  // The literal is split because 'b' would otherwise be read into the hex escape. The bad byte and
  // the cut sequence each become one kReplacement.
  EXPECT_EQ(RepairUtf8("a\xFF"
                       "b\xE6\x96"),
            "a" + kReplacement + "b" + kReplacement);
}

}  // namespace
}  // namespace zandrel
