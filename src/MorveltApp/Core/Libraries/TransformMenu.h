#pragma once
// The transform menu's wording of the built-in recipes. The menu itself (showing the tree and
// answering the chosen option) belongs to the user interface.

#include <string>

#include "TextTransform/BuiltinRecipe.h"

namespace morvelt::app {

class TransformMenu final {
 public:
  TransformMenu() = delete;

  // The recipe's user-facing title (localised), e.g. "Base64 → text".
  static std::string title(transform::BuiltinRecipe recipe);
};

}  // namespace morvelt::app
