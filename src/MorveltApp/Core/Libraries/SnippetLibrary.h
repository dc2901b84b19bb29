#pragma once
// The user's snippets in memory, in front of their store in the rules database. Bound to the
// main thread; see StoredLibrary for how loading and saving work.

#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/Libraries/SQLiteSnippetStore.h"
#include "MorveltApp/Core/Libraries/StoredLibrary.h"
#include "TextTransform/SnippetTemplate.h"

namespace morvelt::app {

class SnippetLibrary final : public StoredLibrary<SnippetLibrary, transform::Snippet, SQLiteSnippetStore> {
 public:
  // An empty list, not loaded, without a store or hooks.
  SnippetLibrary(Runner enqueue, Report report, Runner background, Runner mainThread)
      : StoredLibrary(std::move(enqueue), std::move(report), std::move(background), std::move(mainThread)) {}

  // The current list, in display order.
  [[nodiscard]] const std::vector<transform::Snippet>& snippets() const noexcept { return items(); }

  // The user texts and limits of the snippet list.
  static std::string loadFailedText(const std::string& description);
  static std::string notLoadedYetText();
  static std::string unavailableText();
  static std::string writeFailedText(const std::string& description);
  static std::optional<SnippetStoreError> limits(const std::vector<transform::Snippet>& snippets);
};

}  // namespace morvelt::app
