#include "pipeline/look_ahead.h"

#include <gtest/gtest.h>

#include <set>

#include "scan/scanners.h"
#include "support/real_shaped.h"

namespace zandrel {
namespace {

// The quick pass names every file the stylesheet scans will find, each once, and nothing that
// cannot be fetched.
TEST(NamedInStylesheet, NamesWhatTheStylesheetScansFind) {
  GrabJob job;
  job.pageAddress = "http://h/d/index.html";
  job.pageDirectoryAddress = "http://h/d/";
  RunState state;
  ScanContext scan{job, state};
  const std::string address = "http://h/d/css/theme.min.css";
  const std::string css = testing::kMinifiedStylesheet + "@import 'print.css' print;";

  const ResourceList named = NamedInStylesheet(css, address, job, state);
  ResourceList scanned = AddressesToFetch(ScanStylesheetImports(css, address, scan));
  for (std::string& image : AddressesToFetch(ScanStylesheetImages(css, address, scan)))
    scanned.push_back(std::move(image));

  const std::set<std::string> namedSet(named.begin(), named.end());
  EXPECT_EQ(namedSet.size(), named.size()) << "each once";
  for (const std::string& file : scanned) EXPECT_TRUE(namedSet.count(file)) << file;
  EXPECT_TRUE(namedSet.count("http://h/d/css/print.css"));
  EXPECT_TRUE(namedSet.count("http://h/d/css/../img/icons.svg#home"));
  for (const std::string& file : named) EXPECT_EQ(file.find("data:"), std::string::npos) << file;
}

// Asked for them, it names the imports apart: they go to the fetcher ahead of the rest.
TEST(NamedInStylesheet, NamesTheImportsApart) {
  GrabJob job;
  job.pageDirectoryAddress = "http://h/d/";
  RunState state;
  const std::string css =
      "@import url(base/reset.css);\n@IMPORT  url( \"type.css\" );@import 'print.css' print;"
      ".a{background:url(a.png)}.b{background:url(reset.css)}";
  ResourceList imports;
  const ResourceList others = NamedInStylesheet(css, "http://h/d/css/s.css", job, state, &imports);
  EXPECT_EQ(imports, (ResourceList{"http://h/d/css/base/reset.css", "http://h/d/css/type.css",
                                   "http://h/d/css/print.css"}));
  EXPECT_EQ(others, (ResourceList{"http://h/d/css/a.png", "http://h/d/css/reset.css"}));
}

}  // namespace
}  // namespace zandrel
