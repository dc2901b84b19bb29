/*
 * Keeps a value or an error in one variant whose alternatives are picked by index, not by type, so
 * T and E may be the same type. A function returns a plain T for success or `fail(...)` for
 * failure, and both convert to Result implicitly.
 */
#pragma once
// A value or a failure, for services that report failures as values.

#include <cassert>
#include <utility>
#include <variant>

namespace morvelt {

template <class E>
struct Failure {
  E error;
};

// Decays the type so that an lvalue is stored as a copy: `fail(errno)` gives Failure<int>, not a
// reference.
template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Failure<E> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}  // NOLINT

  [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  // Check ok() first: with asserts compiled out, std::get throws std::bad_variant_access on the
  // wrong alternative.
  [[nodiscard]] T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  [[nodiscard]] const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  [[nodiscard]] T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  [[nodiscard]] const E& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }

  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, E> state_;
};

// Result<void, E>: success carries nothing.
struct Ok {};

}  // namespace morvelt
