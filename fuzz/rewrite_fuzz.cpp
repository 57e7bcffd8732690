// The rewriting of a saved file on arbitrary bytes, in both steppings: the replacement pass in
// one walk against the entry-by-entry pass, then the line-end, blank-line, integrity and base-tag
// steps in the order the page goes through them, each against what it promises.
//
// Input: a flag byte; lines "raw<TAB>local", one per entry, up to an empty line; then the text.
// Flag bit 0 puts a path byte at both ends of every local, as local paths have.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "rewrite/page_links.h"
#include "rewrite/replacement_pass.h"
#include "rewrite/replacement_pass_reference.h"
#include "rewrite/replacement_walk.h"
#include "rewrite/text_steps.h"
#include "text/text.h"

namespace zandrel::fuzz {
namespace {

constexpr size_t kMostEntries = 64;

std::string WithoutCr(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out.push_back(c);
  return out;
}

// The collapse as the replace-all loop states it.
std::string CollapseByReplacing(std::string text) {
  while (text.find("\r\n\r\n") != std::string::npos)
    text = ReplaceText(text, "\r\n\r\n", "\r\n", kAll, CaseSensitivity::Match, Stepping::Byte);
  return text;
}

// Links keep everything around their values: a text without "<" or without "=" stays as it is.
void CheckLinks(std::string_view text, Stepping mode) {
  GrabJob job;
  job.pageAddress = "http://h.com/d/p.html";
  job.pageDirectoryAddress = "http://h.com/d/";
  job.pageSavePath = "site/index.html";
  RunState state;
  state.Reset(mode);
  const std::string linked = PointLinksAtTheWeb(std::string(text), job, state);
  if (text.find('<') == std::string_view::npos || text.find('=') == std::string_view::npos)
    Require(linked == text, "no link, no change");
}

void Check(std::string_view text, const std::vector<Replacement>& entries, Stepping mode) {
  CheckLinks(text, mode);
  const std::string literal = testing::ApplyReplacementsLiterally(text, entries, mode);
  if (auto walked = ApplyReplacementsInOneWalk(text, entries, mode))
    Require(*walked == literal, "one walk equals the literal pass");
  std::string page = ApplyReplacements(text, entries, mode);
  Require(page == literal, "ApplyReplacements equals the literal pass");

  const std::string stripped = RemoveIntegrityAttributes(page, mode);
  Require(stripped.size() <= page.size(), "integrity removal only removes");

  const std::string normalized = NormalizeLineEnds(stripped);
  Require(NormalizeLineEnds(normalized) == normalized, "line ends normalise once");
  Require(WithoutCr(normalized) == WithoutCr(stripped), "only CRs are added");
  if (stripped.find("\r\r\n") == std::string::npos)
    Require(normalized.find("\r\r\n") == std::string::npos, "no CR CR LF is made");

  const std::string baseless = RemoveBaseTag(normalized, mode);
  Require(baseless.size() <= normalized.size(), "base tag removal only removes");

  const std::string collapsed = CollapseBlankLines(baseless);
  Require(collapsed == CollapseByReplacing(baseless), "blank lines collapse as replaced");
}

}  // namespace
}  // namespace zandrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zandrel;
  if (size < 1) return 0;
  const bool pathEnds = data[0] & 1;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<Replacement> entries;
  while (!rest.empty() && entries.size() < fuzz::kMostEntries) {
    const std::string_view line = fuzz::TakeLine(rest);
    if (line.empty()) break;
    const size_t tab = line.find('\t');
    Replacement entry{std::string(line.substr(0, tab)),
                      tab == std::string_view::npos ? "" : std::string(line.substr(tab + 1))};
    if (pathEnds) entry.local = "a" + entry.local + "z";
    entries.push_back(std::move(entry));
  }
  for (Stepping mode : {Stepping::Byte, Stepping::Gbk}) fuzz::Check(rest, entries, mode);
  return 0;
}
