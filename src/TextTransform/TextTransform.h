#pragma once
// The chain runner: runs a transform chain over a text and gives the new text or the reason
// there is none.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "Platform/Base/Result.h"
#include "TextTransform/TransformStep.h"

namespace morvelt::transform {

class TextTransform final {
 public:
  TextTransform() = delete;

  // The largest input, in UTF-8 bytes, a chain accepts.
  static constexpr std::size_t inputLimit = 262'144;
  // The largest text one step may hand to the next (and the largest result), in UTF-8 bytes,
  // so a chain of growing steps cannot exhaust memory: each step stops as soon as its text
  // passes it (`tooLong`), and the recipes that parse their text take at most `inputLimit`.
  static constexpr std::size_t resultLimit = 16 * 1024 * 1024;
  // How long one `replace` step may run: the processor time its thread has had.
  static constexpr std::chrono::milliseconds stepDeadline{250};

  // Runs the steps in order on the text. Blocks for at most `stepDeadline` per `replace` step
  // (longer where a busy machine runs the step's thread only part of the time) on top of the
  // other steps' time; keeps nothing between calls; safe on any thread.
  static Result<std::string, TransformFailure> apply(const TransformChain& chain, std::string_view text);

  // Runs one recipe as a chain of one `builtin` step.
  static Result<std::string, TransformFailure> apply(BuiltinRecipe recipe, std::string_view text);

  // Resolves the escapes of a stored separator: "\n" a line feed, "\t" a tab, "\\" one
  // backslash; a backslash before anything else, or at the end, stays a backslash.
  static std::string unescape(std::string_view stored);
};

}  // namespace morvelt::transform
