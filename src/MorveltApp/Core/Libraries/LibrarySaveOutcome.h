#pragma once
// What a library answers to a save: accepted, or why it was refused at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>

#include "MorveltApp/Core/Libraries/SnippetStoreError.h"

namespace morvelt::app {

struct LibrarySaveOutcome {
  enum class Kind : std::uint8_t {
    accepted,      // the list is the library's now; its write is queued
    notLoadedYet,  // the stored list has not loaded yet
    unavailable,   // the stored list could not be read, or there is no store
    overLimit,     // the list breaks the snippet limits (`limit` says which)
  };

  Kind kind = Kind::accepted;
  std::optional<SnippetStoreError> limit;

  static LibrarySaveOutcome accepted() { return {Kind::accepted, std::nullopt}; }
  static LibrarySaveOutcome notLoadedYet() { return {Kind::notLoadedYet, std::nullopt}; }
  static LibrarySaveOutcome unavailable() { return {Kind::unavailable, std::nullopt}; }
  static LibrarySaveOutcome overLimit(SnippetStoreError error) { return {Kind::overLimit, error}; }

  friend bool operator==(const LibrarySaveOutcome&, const LibrarySaveOutcome&) = default;
};

void PrintTo(const LibrarySaveOutcome& outcome, std::ostream* out);

}  // namespace morvelt::app

template <>
struct std::hash<morvelt::app::LibrarySaveOutcome> {
  std::size_t operator()(const morvelt::app::LibrarySaveOutcome& outcome) const noexcept;
};
