// What a scanner hands back to its caller: each reference it found, as the text has it and
// resolved, in the order found.
#pragma once

#include <string>
#include <string_view>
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

// The references [first, last) of a PackedReferences.
struct ReferenceRange {
  size_t first = 0;
  size_t last = 0;
};

// References kept until the rewriting, packed: the written texts and addresses of all of them in
// one buffer, 16 bytes an entry beside their texts where a FoundReference takes 72 and two
// allocations of its own.
class PackedReferences {
 public:
  PackedReferences() = default;
  // Every reference of `found`, in order.
  PackedReferences(const FoundReferences& found);  // NOLINT(google-explicit-constructor)

  void Add(std::string_view written, std::string_view address);
  // Every reference of `found`, in order.
  void AddAll(const FoundReferences& found);
  // The references of `found` new to the run, in order.
  void AddNew(const FoundReferences& found);

  size_t size() const { return ends_.size() / 2; }
  bool empty() const { return ends_.empty(); }
  // The reference as written (empty when the text keeps it as it is), and its absolute address.
  std::string_view Written(size_t k) const { return Piece(2 * k); }
  std::string_view Address(size_t k) const { return Piece(2 * k + 1); }

 private:
  std::string_view Piece(size_t n) const {
    const size_t begin = n == 0 ? 0 : ends_[n - 1];
    return std::string_view(bytes_).substr(begin, ends_[n] - begin);
  }

  std::string bytes_;
  std::vector<size_t> ends_;  // where each written text and each address ends in bytes_
};

}  // namespace zandrel
