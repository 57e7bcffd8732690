// The value of an operation that can fail: the value, or why it failed as an error value that is
// put into words only where a status line or a message is written.
//
// `Result<T, E>` is std::expected<T, E> where the standard library has it. The clang that builds
// the fuzz targets does not see std::expected in this libstdc++, so there a small type with the
// same interface stands in: has_value, explicit operator bool, value, error, operator* and ->,
// value_or. Code uses only that part, and makes a failure with `Failure(error)`, so that either
// type compiles it the same.
#pragma once

#include <type_traits>
#include <utility>
#include <version>

#if defined(__cpp_lib_expected) && __cpp_lib_expected >= 202202L
#include <expected>
#else
#include <cassert>
#include <variant>
#endif

namespace zandrel {

#if defined(__cpp_lib_expected) && __cpp_lib_expected >= 202202L

template <class T, class E>
using Result = std::expected<T, E>;

template <class E>
constexpr std::unexpected<std::decay_t<E>> Failure(E&& error) {
  return std::unexpected<std::decay_t<E>>(std::forward<E>(error));
}

#else

template <class E>
struct Unexpected {
  E error;
};

template <class E>
constexpr Unexpected<std::decay_t<E>> Failure(E&& error) {
  return Unexpected<std::decay_t<E>>{std::forward<E>(error)};
}

template <class T, class E>
class Result {
 public:
  Result()
    requires std::is_default_constructible_v<T>
      : state_(std::in_place_index<0>) {}
  template <class U = T>
    requires std::is_constructible_v<T, U&&>
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class G>
  Result(Unexpected<G> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  E& error() & { return std::get<1>(state_); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  std::variant<T, E> state_;
};

// A result with no value: success, or the error.
template <class E>
class Result<void, E> {
 public:
  Result() = default;
  template <class G>
  Result(Unexpected<G> failure) : error_(std::move(failure.error)), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  void value() const { assert(!failed_); }
  void operator*() const {}
  const E& error() const& { return error_; }
  E& error() & { return error_; }

 private:
  E error_{};
  bool failed_ = false;
};

#endif

}  // namespace zandrel
