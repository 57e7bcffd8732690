#include "scan/found_reference.h"

namespace zandrel {

std::vector<std::string> AddressesToFetch(const FoundReferences& found) {
  std::vector<std::string> addresses;
  addresses.reserve(found.size());
  for (const FoundReference& reference : found)
    if (!reference.seenBefore) addresses.push_back(reference.address);
  return addresses;
}

FoundReferences NewReferences(const FoundReferences& found) {
  FoundReferences fresh;
  fresh.reserve(found.size());
  for (const FoundReference& reference : found)
    if (!reference.seenBefore) fresh.push_back(reference);
  return fresh;
}

}  // namespace zandrel
