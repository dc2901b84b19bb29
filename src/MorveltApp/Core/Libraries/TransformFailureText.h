#pragma once
// The user's sentence for each reason a transformation gives no text.

#include <string>

#include "TextTransform/TransformStep.h"

namespace morvelt::app {

class TransformFailureText final {
 public:
  TransformFailureText() = delete;

  // The localised sentence: e.g. "Step 2 has an invalid pattern." (steps counted from 1),
  // "“Text → Base64” cannot read this text." (the recipe's menu title), "Nothing changed.".
  static std::string describe(const transform::TransformFailure& failure);
};

}  // namespace morvelt::app
