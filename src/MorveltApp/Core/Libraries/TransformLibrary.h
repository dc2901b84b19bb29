#pragma once
// The user's transform chains in memory, in front of their store in the rules database. Bound
// to the main thread; see StoredLibrary for how loading and saving work.

#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/Libraries/SQLiteTransformStore.h"
#include "MorveltApp/Core/Libraries/StoredLibrary.h"
#include "TextTransform/TransformStep.h"

namespace morvelt::app {

class TransformLibrary final : public StoredLibrary<TransformLibrary, transform::TransformChain, SQLiteTransformStore> {
 public:
  // An empty list, not loaded, without a store or hooks.
  TransformLibrary(Runner enqueue, Report report, Runner background, Runner mainThread)
      : StoredLibrary(std::move(enqueue), std::move(report), std::move(background), std::move(mainThread)) {}

  // The current list, in display order.
  [[nodiscard]] const std::vector<transform::TransformChain>& chains() const noexcept { return items(); }

  // The user texts of the chain list; chains have no limits of their own.
  static std::string loadFailedText(const std::string& description);
  static std::string notLoadedYetText();
  static std::string unavailableText();
  static std::string writeFailedText(const std::string& description);
  static std::optional<SnippetStoreError> limits(const std::vector<transform::TransformChain>& chains);
};

}  // namespace morvelt::app
