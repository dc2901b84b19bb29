#pragma once
// One choosable entry of the transform menu, with the outcome computed while the menu was built.

#include <iosfwd>
#include <optional>
#include <string>

#include "Platform/Base/Result.h"
#include "TextTransform/TransformStep.h"

namespace morvelt::app {

// What running a chain on the text gave.
using TransformOutcome = Result<std::string, transform::TransformFailure>;

struct TransformOption {
  // What runs when the entry is chosen: a one-step chain of a built-in recipe (named with the
  // recipe's title, fresh identifier), the user's own chain, or for a merge entry a stepless
  // chain named "Merge …".
  transform::TransformChain chain;
  std::string title;
  // The second line: an excerpt of the result, a line count or why it cannot be used; absent
  // for user chains that were not run.
  std::optional<std::string> subtitle;
  bool enabled = false;
  // The outcome computed while building; absent when the chain was not run. A caller that
  // finds one uses it; otherwise it runs the chain itself.
  std::optional<TransformOutcome> result;
  // Merge entries only: the text placed between the marked items' texts.
  std::optional<std::string> mergeSeparator;

  friend bool operator==(const TransformOption& a, const TransformOption& b);
};

bool sameOutcome(const std::optional<TransformOutcome>& a, const std::optional<TransformOutcome>& b);
void PrintTo(const TransformOption& option, std::ostream* out);

}  // namespace morvelt::app
