/*
 * Runs the block loops literally. Each pass finds one block by 1-based search, then deletes every
 * copy of the whole block from a working copy. Later searches therefore see the shortened text,
 * where a removal can join or cut neighbouring blocks.
 */
#include "text/block_loop_reference.h"

#include <string>

#include "text/text.h"

namespace zandrel::testing {

Blocks TakeBlocksLiterally(std::string_view text, std::string_view opening,
                           std::string_view closing, Stepping mode, BlockLoopEnd end) {
  Blocks out;
  std::string work(text);
  const long n = static_cast<long>(opening.size());
  // An empty delimiter ends the loop at once, and the whole text becomes the rest.
  while (!opening.empty() && !closing.empty()) {
    if (end == BlockLoopEnd::NoExactPair) {
      // Both presence tests match letter case.
      const long s = FindText(work, opening, 1, false, mode);
      if (s == -1 || FindText(work, closing, s, false, mode) == -1) break;
    }
    const long p = FindText(work, opening, 1, true, mode);
    if (p == -1) break;
    const long q = FindText(work, closing, p + n, true, mode);
    if (q == -1) {
      // An opening with no closing after it stops the loop. The unclosed flag is set only in
      // NoBlock mode.
      out.unclosed = end == BlockLoopEnd::NoBlock;
      break;
    }
    std::string inner = TextMid(work, p + n, q - p - n);
    const std::string whole = std::string(opening) + inner + std::string(closing);
    // Every copy of the whole block goes at once, so a block repeated later in the text is taken
    // only once.
    work = ReplaceText(work, whole, "", kAll, false, mode);
    out.inner.push_back(std::move(inner));
  }
  out.rest = std::move(work);
  return out;
}

void AllTextsBetweenLiterally(std::string_view text, std::string_view left, std::string_view right,
                              bool keepDelimiters, bool caseSensitive, bool firstOnly,
                              TextList& out, Stepping mode) {
  out.clear();
  std::string work(text);
  while (true) {
    const long s = FindText(work, left, 1, false, mode);
    if (s == -1) break;
    // The loop stops once no right delimiter follows the left one.
    if (FindText(work, right, s, false, mode) == -1) break;
    std::string item = TextBetween(work, left, right, keepDelimiters, caseSensitive, mode);
    const std::string whole = TextBetween(work, left, right, true, caseSensitive, mode);
    // With firstOnly, one copy goes per pass, so a repeated item is listed again each time it is
    // met.
    std::string shorter = ReplaceText(work, whole, "", firstOnly ? 1 : kAll, caseSensitive, mode);
    // If the replace removed nothing, the next pass would find the same item forever, so an
    // unchanged length ends the loop.
    if (shorter.size() == work.size()) break;
    out.push_back(std::move(item));
    work = std::move(shorter);
  }
}

}  // namespace zandrel::testing
