// A run's job and state for scanner tests: the page http://h.com/d/p.html.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/scanners.h"

namespace zandrel::testing {

using Texts = std::vector<std::string>;

class ScanTest : public ::testing::Test {
 protected:
  ScanTest() {
    job.pageAddress = "http://h.com/d/p.html";
    job.pageDirectoryAddress = "http://h.com/d/";
  }
  ScanContext context() { return ScanContext{job, state}; }

  // Runs a page scanner on a text; returns the addresses it appended.
  template <typename Scanner>
  Texts Scan(Scanner scanner, std::string_view text) {
    ResourceList out;
    ScanContext c = context();
    scanner(text, out, c);
    return out;
  }

  GrabJob job;
  RunState state;
};

}  // namespace zandrel::testing
