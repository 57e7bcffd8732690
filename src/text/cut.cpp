/*
 * Text cutting helpers over 1-based FindText positions. TextBetween takes the text between two
 * delimiters, AllTextsBetween takes every such block by removing each from a working copy, and
 * QuoteUnquotedValue puts quotes around a tag's attribute values. AllTextsBetween hands the
 * ignore-case, replace-all case to TakeBlocks and runs the literal loop otherwise.
 */
#include "text/cut.h"

#include "text/block_walk.h"

namespace zandrel {

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right,
                        bool keepDelimiters, bool caseSensitive, Stepping mode) {
  // FindText here takes a bool meaning ignore case, the reverse of caseSensitive.
  const bool ic = !caseSensitive;
  const long n = static_cast<long>(left.size());
  const long length = static_cast<long>(text.size());
  std::string result;
  if (left.empty()) {
    const long q = FindText(text, right, 1, ic, mode);
    // Everything before the first right delimiter: positions are 1-based, so for "ab;c" and ";" q
    // is 3 and two bytes, "ab", remain.
    result = TextLeft(text, q - 1);
    if (keepDelimiters) result += right;
    return result;
  }
  if (right.empty()) {
    const long p = FindText(text, left, 1, ic, mode);
    // Everything after the left delimiter: for "ab=cd" and "=", p is 3 and the right part is 5 - 3
    // + 1 - 1 = 2 bytes, "cd".
    result = TextRight(text, length - p + 1 - n);
    return keepDelimiters ? std::string(left) + result : result;
  }
  const long p = FindText(text, left, 1, ic, mode);
  // The right delimiter is always matched ignoring case, from the byte after the left one.
  const long q = FindText(text, right, p + n, true, mode);
  // For "x(ab)" with "(" and ")", p is 2, n is 1 and q is 5, so the middle is 2 bytes from
  // position 3, "ab".
  result = TextMid(text, p + n, q - p - n);
  if (!keepDelimiters) return result;
  return std::string(left) + result + std::string(right);
}

namespace {

// The loop as it is defined, block by block with replace-all.
void AllTextsLiterally(std::string_view text, std::string_view left, std::string_view right,
                       bool keepDelimiters, bool caseSensitive, bool firstOnly, TextList& out,
                       Stepping mode) {
  std::string work(text);
  while (true) {
    // Both presence tests match letter case.
    const long s = FindText(work, left, 1, false, mode);
    if (s == -1) break;
    if (FindText(work, right, s, false, mode) == -1) break;
    std::string item = TextBetween(work, left, right, keepDelimiters, caseSensitive, mode);
    // The whole block is taken again with delimiters kept so that every copy of it, not only this
    // one, is removed.
    const std::string whole = TextBetween(work, left, right, true, caseSensitive, mode);
    std::string shorter = ReplaceText(work, whole, "", firstOnly ? 1 : kAll, caseSensitive, mode);
    // A block whose closing lies inside its opening ("<!-->") removes nothing: stop there.
    if (shorter.size() == work.size()) break;
    out.push_back(std::move(item));
    work = std::move(shorter);
  }
}

}  // namespace

void AllTextsBetween(std::string_view text, std::string_view left, std::string_view right,
                     bool keepDelimiters, bool caseSensitive, bool firstOnly, TextList& out,
                     Stepping mode, WalkStats* stats) {
  out.clear();
  // Only the case-ignoring, replace-all loop is what TakeBlocks with NoExactPair reproduces; every
  // other combination runs literally.
  if (caseSensitive || firstOnly || left.empty() || right.empty()) {
    AllTextsLiterally(text, left, right, keepDelimiters, caseSensitive, firstOnly, out, mode);
    return;
  }
  Blocks blocks = TakeBlocks(text, left, right, mode, stats, BlockLoopEnd::NoExactPair);
  for (std::string& inner : blocks.inner)
    out.push_back(keepDelimiters ? std::string(left) + inner + std::string(right)
                                 : std::move(inner));
}

std::string QuoteUnquotedValue(std::string text, std::string_view attribute, long window,
                               Stepping mode) {
  const std::string compact = RemoveSpaces(text, mode);
  // The attribute is searched for ignoring case in the spaceless text, and only `window` bytes
  // from it are checked for a quote.
  const long at = FindText(compact, attribute, 1, true, mode);
  const std::string examined = TextMid(compact, at, window);
  if (FindText(examined, "\"", 1, true, mode) != -1) return text;
  // An unquoted value ends at a space or ">", so those gain a closing quote and each "=" an
  // opening one, across the whole text and not only the examined attribute.
  text = ReplaceText(text, "=", "=\"", kAll, false, mode);
  text = ReplaceText(text, " ", "\"", kAll, false, mode);
  return ReplaceText(text, ">", "\">", kAll, false, mode);
}

}  // namespace zandrel
