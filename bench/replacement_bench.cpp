// Times the replacement pass of the page rewriting on a generated page of about 2 MB that names
// 5,000 raw references (4,000 files, 1,000 of them recorded twice), against the entry-by-entry
// pass it must equal:
//   replacement_bench [ROUNDS] [--no-literal]   (default 5 rounds; median and fastest printed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rewrite/replacement_pass.h"
#include "rewrite/replacement_pass_reference.h"
#include "timing.h"

namespace {

using namespace zandrel;
using bench::Clock;
using bench::Median;
using bench::Milliseconds;

// A small, fixed pseudo-random sequence, so every run times the same page.
struct Sequence {
  // Any nonzero start works. An xorshift state of zero would stay zero for good. A fixed start is
  // what makes every run build the same page.
  unsigned long long state = 88172645463325252ULL;
  // n must be above zero, or the modulo divides by zero. Each call advances the state by one
  // xorshift step and maps it into [0, n).
  size_t Below(size_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<size_t>(state % n);
  }
};

// The page text and the entries to replace in it. Entries can repeat: a repeated file is pushed a
// second time, unchanged.
struct Page {
  std::string html;
  std::vector<Replacement> entries;
};

// Shop-like markup: every file is named where a scanner would find it, some twice, between
// paragraphs of running text that mention look-alike names (banana.gif next to a.gif).
Page MakePage(size_t targetBytes, int files, int repeats) {
  // The raw reference takes one of these folders at random. Its replacement takes the kind's own
  // folder instead, so most entries change their text.
  static const char* const kFolders[] = {"pic", "img/goods", "static/css", "js", "upload/2013"};
  static const char* const kWords[] = {"price", "order", "new", "sale", "member", "gift",
                                       "cart",  "ship",  "top", "hot",  "brand",  "list"};
  struct Kind {
    const char* extension;
    const char* folder;
    const char* before;
    const char* after;
  };
  // Six kinds. The Below(6) draws below must stay equal to this count.
  static const Kind kKinds[] = {
      {"gif", "images", "<img src=\"", "\" alt=\"\">"},
      {"jpg", "images", "<td background=\"", "\">"},
      {"png", "images", "<div style=\"background:url(", ")\"></div>"},
      {"css", "css", "<link rel=\"stylesheet\" href=\"", "?v=2\">"},
      {"js", "js", "<script src=\"", "\"></script>"},
      {"swf", "swf", "<embed src=\"", "\">"},
  };
  // A fresh Sequence on each call, so the page and the entries come out the same every time.
  Sequence random;
  Page page;
  std::vector<std::string> markup;
  // The index in the name keeps each file's name distinct. For instance, draws of gif, "sale" and
  // "js" for i = 7 give raw "js/sale_7.gif", replaced by "images/sale_7.gif".
  for (int i = 0; i < files; ++i) {
    const Kind& kind = kKinds[random.Below(6)];
    const std::string name =
        std::string(kWords[random.Below(12)]) + "_" + std::to_string(i) + "." + kind.extension;
    const std::string raw = std::string(kFolders[random.Below(5)]) + "/" + name;
    page.entries.push_back({raw, std::string(kind.folder) + "/" + name});
    markup.push_back(kind.before + raw + kind.after);
  }
  // Each repeat copies an entry already made and names it again inside an <a><img> tag. With 4,000
  // files and 1,000 repeats, that makes 5,000 entries.
  for (int i = 0; i < repeats; ++i) {
    const size_t k = random.Below(static_cast<size_t>(files));
    page.entries.push_back(page.entries[k]);
    markup.push_back("<a href=\"#\"><img src=\"" + page.entries[k].raw + "\"></a>");
  }
  // The 9 extra bytes per tag are what the loop below wraps it in: "<p>" (3), "</p>\n" (5) and the
  // "\n" after the tag (1).
  size_t markupBytes = 0;
  for (const std::string& tag : markup) markupBytes += tag.size() + 9;
  // The text left to fill is shared evenly across the tags. When the markup alone reaches the
  // target, paragraphs get no filler.
  const size_t fillPerReference =
      targetBytes > markupBytes ? (targetBytes - markupBytes) / markup.size() : 0;
  page.html = "<html><head><title>shop</title></head><body>\n";
  for (const std::string& tag : markup) {
    page.html += "<p>";
    const size_t start = page.html.size();
    // Whole words are added until the paragraph holds at least the fill, so each can overshoot by
    // one word plus " banana.gif ".
    while (page.html.size() - start < fillPerReference) {
      page.html += kWords[random.Below(12)];
      page.html += random.Below(9) == 0 ? " banana.gif " : " ";
    }
    page.html += "</p>\n" + tag + "\n";
  }
  page.html += "</body></html>\n";
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  bool literal = true;
  // Any argument other than --no-literal is read as the round count. Text that is not a number
  // gives 0, which becomes 1.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-literal") == 0)
      literal = false;
    else
      rounds = std::max(1, std::atoi(argv[i]));
  }
  const Page page = MakePage(2 * 1024 * 1024, 4000, 1000);
  // Only the Byte stepping result is checked, by the walk test and against the literal pass.
  const Stepping mode = Stepping::Byte;
  std::printf("page: %zu bytes, %zu raw references\n", page.html.size(), page.entries.size());
  WalkStats walks;
  ApplyReplacements(page.html, page.entries, mode, &walks);
  // "yes" when the pass never counted a fall back to the literal loop.
  std::printf("one walk taken: %s\n", walks.literal == 0 ? "yes" : "no");

  std::string fast;
  // Both steppings are timed. Only the output of the checked mode is kept; each round overwrites
  // it, so the last round's is the one kept.
  for (Stepping stepping : {Stepping::Byte, Stepping::Gbk}) {
    std::vector<double> ms;
    std::string out;
    for (int round = 0; round < rounds; ++round) {
      const Clock::time_point start = Clock::now();
      out = ApplyReplacements(page.html, page.entries, stepping);
      ms.push_back(Milliseconds(Clock::now() - start));
    }
    std::printf("ApplyReplacements (%s stepping): %.2f ms median, %.2f ms fastest (%d rounds)\n",
                stepping == Stepping::Byte ? "byte" : "GBK", Median(ms),
                *std::min_element(ms.begin(), ms.end()), rounds);
    if (stepping == mode) fast = std::move(out);
  }

  // The literal pass runs once, untimed against rounds. A result that differs makes the program
  // exit with status 1.
  if (literal) {
    const Clock::time_point start = Clock::now();
    const std::string slow = testing::ApplyReplacementsLiterally(page.html, page.entries, mode);
    std::printf("ApplyReplacementsLiterally: %.2f ms (once); same result: %s\n",
                Milliseconds(Clock::now() - start), slow == fast ? "yes" : "NO");
    if (slow != fast) return 1;
  }
  return 0;
}
