// The one-pass block walks against the literal loops on texts up to 1 MB: the input's text is
// repeated, each copy followed by a small counter, so that blocks come back many times, nest
// into each other across the copies and a few differ. The literal loop costs one pass over the
// text per distinct block, so the text grows only as far as that stays quick enough.
//
// Input: a flag byte, the lines opening and closing, then the text.
#include <algorithm>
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

// The text: `seed` repeated, copy i followed by i % counters; one input in sixteen grows up to
// about 1 MB, the others to a few copies, so that most runs stay quick.
std::string Grown(std::string_view seed, std::string_view opening, uint8_t flags) {
  if (seed.empty() || opening.empty()) return std::string(seed);
  const size_t counters = 1 + (flags >> 4) % 8;
  size_t openings = 1;
  for (size_t at = seed.find(opening); at != std::string_view::npos;
       at = seed.find(opening, at + 1))
    ++openings;
  // Distinct blocks times length stays under a budget.
  const size_t budget = (flags & 15) == 0 ? size_t{1} << 23 : size_t{1} << 18;
  const size_t size = std::min<size_t>(size_t{1} << 20, budget / (openings * counters));
  std::string text;
  for (size_t i = 0; text.size() + seed.size() < size; ++i) {
    text += seed;
    if (counters > 1) text += static_cast<char>('0' + i % counters);
  }
  return text.empty() ? std::string(seed) : text;
}

void Check(const std::string& text, std::string_view opening, std::string_view closing,
           Stepping mode) {
  const Blocks literal = testing::TakeBlocksLiterally(text, opening, closing, mode);
  const Blocks walked = TakeBlocks(text, opening, closing, mode);
  Require(walked.inner == literal.inner && walked.rest == literal.rest &&
              walked.unclosed == literal.unclosed,
          "TakeBlocks equals TakeBlocksLiterally");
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
  const std::string text = fuzz::Grown(rest, opening, data[0]);
  for (Stepping mode : {Stepping::Byte, Stepping::Gbk}) fuzz::Check(text, opening, closing, mode);
  return 0;
}
