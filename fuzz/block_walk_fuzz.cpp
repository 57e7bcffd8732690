// The one-pass block walks against the loops as they are defined: the input's text is repeated
// up to four times, each copy followed by a small counter, so that blocks come back, nest into
// each other across the copies and a few differ. The reference costs one pass over the text per
// distinct block, so the text stays small enough for thousands of inputs a second; megabyte
// texts are the tests' and the benchmarks' part.
//
// Input: a flag byte, the lines opening and closing, then the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "text/block_loop_reference.h"
#include "text/block_walk.h"
#include "text/cut.h"
#include "text/nested_block_walk.h"

namespace zandrel::fuzz {
namespace {

// The text: `seed` repeated one to four times (flag bits 0-1), copy i followed by i % counters
// (flag bits 4-6) when there are several counters.
std::string Grown(std::string_view seed, uint8_t flags) {
  const size_t copies = 1 + (flags & 3);
  const size_t counters = 1 + (flags >> 4) % 8;
  std::string text;
  for (size_t i = 0; i < copies; ++i) {
    text += seed;
    if (counters > 1) text += static_cast<char>('0' + i % counters);
  }
  return text;
}

void Check(const std::string& text, std::string_view opening, std::string_view closing,
           Stepping mode) {
  const Blocks literal = testing::TakeBlocksLiterally(text, opening, closing, mode);
  WalkStats stats;
  const Blocks walked = TakeBlocks(text, opening, closing, mode, &stats);
  Require(walked.inner == literal.inner && walked.rest == literal.rest &&
              walked.unclosed == literal.unclosed,
          "TakeBlocks equals TakeBlocksLiterally");
  // Two different one-character delimiters can neither overlap nor be joined by a removal: the
  // walk never needs the literal loop for them (stylesheets, tags).
  if (opening.size() == 1 && closing.size() == 1 && !EqualsIgnoreCase(opening, closing) &&
      !EndsInsideCharacter(opening, mode) && !EndsInsideCharacter(closing, mode))
    Require(stats.literal == 0, "one-character delimiters take the one pass");
  if (!opening.empty() && !closing.empty() && !EndsInsideCharacter(opening, mode) &&
      !EndsInsideCharacter(closing, mode)) {
    if (const auto nested = WalkNestedBlocks(text, opening, closing, mode, BlockLoopEnd::NoBlock)) {
      Require(nested->inner == literal.inner && nested->rest == literal.rest &&
                  nested->unclosed == literal.unclosed,
              "the nested walk equals TakeBlocksLiterally");
    }
  }
  TextList all, allLiterally;
  AllTextsBetween(text, opening, closing, false, false, false, all, mode);
  testing::AllTextsBetweenLiterally(text, opening, closing, false, false, false, allLiterally,
                                    mode);
  Require(all == allLiterally, "AllTextsBetween equals AllTextsBetweenLiterally");
}

}  // namespace
}  // namespace zandrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zandrel;
  if (size < 1) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string_view opening = fuzz::TakeLine(rest);
  const std::string_view closing = fuzz::TakeLine(rest);
  const std::string text = fuzz::Grown(rest, data[0]);
  for (Stepping mode : {Stepping::Byte, Stepping::Gbk}) fuzz::Check(text, opening, closing, mode);
  return 0;
}
