/*
 * Checks ScanScripts: a script tag's src is recorded as written, whatever its letter case or
 * quoting, with the query dropped and once per run. A data-src counts as well, while script bodies
 * and javascript: sources give nothing.
 */
#include "scan/scan_fixture.h"
#include "scan/scanners.h"

namespace zandrel::testing {
namespace {

class ScanScriptsTest : public ScanTest {};

TEST_F(ScanScriptsTest, RecordsScriptSources) {
  const struct {
    const char* page;
    Texts raw;
  } cases[] = {
      {"<script>x()</script><script\tsrc=\"t.js\"></script><script\nsrc=\"n.js\">",
       {"t.js", "n.js"}},
      {"<script type=\"text/javascript\" src=\"js/a.js\"></script>", {"js/a.js"}},
      {"<SCRIPT SRC=js/a.js></SCRIPT>", {"js/a.js"}},
      {"<script src='a.js?1'></script>", {"a.js"}},
      {"<script src='a.js'></script><SCRIPT SRC=\"a.js\"></SCRIPT>", {"a.js"}},
      {"<script data-src=\"lazy.js\" src=\"b.js\">", {"lazy.js", "b.js"}},
      {"<script type=\"module\">if (a > b) src = 1;</script>", {}},
      {"<script src=\"javascript:void(0)\"></script>", {}},
      {"<p>no scripts</p>", {}},
  };
  // The state is reset per case, so each page's repeats are judged on their own.
  for (const auto& c : cases) {
    state.Reset();
    Scan(ScanScripts, c.page);
    EXPECT_EQ(Written(), c.raw) << c.page;
  }
}

// An absolute https source is asked for unchanged, not resolved against the page's directory.
TEST_F(ScanScriptsTest, AnAbsoluteHttpsSourceStaysAsWritten) {
  EXPECT_EQ(Scan(ScanScripts, "<script src=\"https://cdn.x.org/a.js\"></script>"),
            (Texts{"https://cdn.x.org/a.js"}));
}

}  // namespace
}  // namespace zandrel::testing
