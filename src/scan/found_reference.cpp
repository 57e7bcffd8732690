#include "scan/found_reference.h"

#include <algorithm>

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

PackedReferences::PackedReferences(const FoundReferences& found) { AddAll(found); }

void PackedReferences::Add(std::string_view written, std::string_view address) {
  // Grown by a quarter at a time, so that the spare room stays small on a large page.
  const size_t needed = bytes_.size() + written.size() + address.size();
  if (needed > bytes_.capacity())
    bytes_.reserve(std::max(needed, bytes_.capacity() + bytes_.capacity() / 4));
  if (ends_.size() + 2 > ends_.capacity())
    ends_.reserve(ends_.capacity() + ends_.capacity() / 4 + 16);
  bytes_.append(written);
  ends_.push_back(bytes_.size());
  bytes_.append(address);
  ends_.push_back(bytes_.size());
}

void PackedReferences::AddAll(const FoundReferences& found) {
  for (const FoundReference& reference : found) Add(reference.written, reference.address);
}

void PackedReferences::AddNew(const FoundReferences& found) {
  // Room for them all at once: growing by steps would hold the old buffer and the new one.
  size_t bytes = 0;
  size_t count = 0;
  for (const FoundReference& reference : found)
    if (!reference.seenBefore) {
      bytes += reference.written.size() + reference.address.size();
      ++count;
    }
  bytes_.reserve(bytes_.size() + bytes);
  ends_.reserve(ends_.size() + 2 * count);
  for (const FoundReference& reference : found)
    if (!reference.seenBefore) Add(reference.written, reference.address);
}

}  // namespace zandrel
