/*
 * Checks what NextUtf8Sequence reports for the one sequence at the start of the bytes. A
 * well-formed sequence has its full length. A lead that cannot begin a valid sequence counts as
 * one ill-formed byte: a lone continuation, an overlong or surrogate form, a value above the
 * Unicode range, or a byte that is never a lead. A valid start cut short by ASCII or by the end
 * covers the bytes read so far.
 */
#include "encoding/utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zandrel {
namespace {

struct SequenceCase {
  const char* name;
  std::string bytes;
  size_t length;
  bool wellFormed;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class NextUtf8SequenceTest : public testing::TestWithParam<SequenceCase> {};

TEST_P(NextUtf8SequenceTest, ReadsOneSequence) {
  const Utf8Sequence seq = NextUtf8Sequence(GetParam().bytes);
  EXPECT_EQ(seq.length, GetParam().length);
  EXPECT_EQ(seq.wellFormed, GetParam().wellFormed);
}

// For example, "\xE4\xB8x" reads two bytes and stops at 'x', giving length 2 and not well-formed.
INSTANTIATE_TEST_SUITE_P(Cases, NextUtf8SequenceTest,
                         testing::ValuesIn(std::vector<SequenceCase>{
                             {"Ascii", "ab", 1, true},
                             {"TwoBytes", "\xC2\xA9x", 2, true},
                             {"ThreeBytes", "\xE4\xB8\xAD", 3, true},
                             {"FourBytes", "\xF0\x9F\x98\x80", 4, true},
                             {"HighestCharacter", "\xF4\x8F\xBF\xBF", 4, true},
                             {"LoneContinuation", "\x80", 1, false},
                             {"OverlongLead", "\xC1\xBF", 1, false},
                             {"OverlongThreeBytes", "\xE0\x9F\xBF", 1, false},
                             {"Surrogate", "\xED\xA0\x80", 1, false},
                             {"AboveUnicode", "\xF4\x90\x80\x80", 1, false},
                             {"ImpossibleLead", "\xFE", 1, false},
                             {"CutByAscii", "\xE4\xB8x", 2, false},
                             {"CutAtEnd", "\xF0\x9F\x98", 3, false},
                         }),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zandrel
