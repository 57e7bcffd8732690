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

  // Runs a page scanner on a text; keeps what it found and returns the addresses it asks to
  // download.
  template <typename Scanner>
  Texts Scan(Scanner scanner, std::string_view text) {
    ScanContext c = context();
    found = scanner(text, c);
    return AddressesToFetch(found);
  }
  // The same for a stylesheet scanner, over a stylesheet at `address`.
  template <typename Scanner>
  Texts ScanStylesheet(Scanner scanner, std::string_view css, std::string_view address) {
    ScanContext c = context();
    found = scanner(css, address, c);
    return AddressesToFetch(found);
  }

  // The references of the last scan that are new to the run, as written (a movie named by value=
  // has nothing written).
  Texts Written() const {
    Texts written;
    for (const FoundReference& reference : found)
      if (!reference.seenBefore && !reference.written.empty()) written.push_back(reference.written);
    return written;
  }
  // Every reference of the last scan, as written, those found before in the run included.
  Texts AllWritten() const {
    Texts written;
    for (const FoundReference& reference : found) written.push_back(reference.written);
    return written;
  }

  FoundReferences found;

  GrabJob job;
  RunState state;
};

}  // namespace zandrel::testing
