// A request address: the address of a file as its request goes out, the one key under which a run
// fetches a file once, gives it its name and knows its failure. Two spellings of one file
// ("HTTP://H:80/a/../b.gif", "http://h/b.gif") have one request address.
//
// It is a value compared whole. Only RequestAddressOf (paths/request_address_of.h), which knows how
// an address is taken apart, makes one from a resolved address; a request address is never made
// from a string by hand.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zandrel {

class RequestAddress {
 public:
  RequestAddress() = default;

  // The address as its request goes out ("http://h/b.gif").
  const std::string& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }

  friend bool operator==(const RequestAddress&, const RequestAddress&) = default;
  friend auto operator<=>(const RequestAddress&, const RequestAddress&) = default;

 private:
  explicit RequestAddress(std::string normalized) : text_(std::move(normalized)) {}
  friend RequestAddress RequestAddressOf(std::string_view resolved);

  std::string text_;
};

}  // namespace zandrel

template <>
struct std::hash<zandrel::RequestAddress> {
  size_t operator()(const zandrel::RequestAddress& address) const noexcept {
    return std::hash<std::string>()(address.Text());
  }
};
