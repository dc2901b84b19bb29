#pragma once
// Why a snippet list breaks the library's limits: too many snippets, or one body too large.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Uuid.h"
#include "TextTransform/SnippetTemplate.h"

namespace morvelt::app {

struct SnippetStoreError {
  enum class Kind : std::uint8_t { tooLarge, tooMany };

  Kind kind = Kind::tooMany;
  // `tooLarge`: the snippet whose body is over the limit.
  std::optional<Uuid> id;

  static SnippetStoreError tooLarge(Uuid snippet) { return {Kind::tooLarge, snippet}; }
  static SnippetStoreError tooMany() { return {Kind::tooMany, std::nullopt}; }

  // The limits of a whole list: more than `SnippetTemplate::maximumCount` snippets is
  // `tooMany`; otherwise the first snippet, in list order, whose body is over
  // `SnippetTemplate::maximumBodyBytes` UTF-8 bytes is `tooLarge`; nothing when the list fits.
  static std::optional<SnippetStoreError> check(const std::vector<transform::Snippet>& snippets);

  // The user-visible text (localised), e.g. "a snippet is longer than 64 KB".
  [[nodiscard]] std::string describe() const;

  friend bool operator==(const SnippetStoreError&, const SnippetStoreError&) = default;
};

void PrintTo(const SnippetStoreError& error, std::ostream* out);

}  // namespace morvelt::app
