// What a scanner hands back to its caller: each reference it found, as the text has it and
// resolved, in the order found.
#pragma once

#include <string>
#include <vector>

namespace zandrel {

struct FoundReference {
  // The reference as written: the text the replacement pass looks for. Empty when the text keeps
  // the reference as it is (a movie named by value=).
  std::string written;
  // The absolute address it names.
  std::string address;
  // Its match text was found earlier in the run, so this scan does not ask for it again; it is
  // still a reference of the scanned text, to rewrite there.
  bool seenBefore = false;
};

using FoundReferences = std::vector<FoundReference>;

// The addresses of the references new to the run, in order: what the scan asks to download.
std::vector<std::string> AddressesToFetch(const FoundReferences& found);

// The references new to the run, in order.
FoundReferences NewReferences(const FoundReferences& found);

}  // namespace zandrel
