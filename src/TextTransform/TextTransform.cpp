/*
 * Runs the steps of a chain one after another on a working copy of the text and returns the final
 * text or the first failure. The overload for a single recipe wraps it in a one-step chain, so
 * both entry points share the same limits and checks. A step reads `current` and its result
 * replaces it, so the order of the steps matters. Separators go through `unescape` only when their
 * step runs. After the last step the result is compared with the input, and an empty or unchanged
 * text is reported as a failure.
 */
#include "TextTransform/TextTransform.h"

#include <algorithm>

#include "Platform/Base/Unicode.h"
#include "TextTransform/RegexReplace.h"
#include "TextTransform/TextScan.h"

namespace morvelt::transform {
namespace {

using detail::ReplaceOutcome;
using detail::ReplaceStatus;

// Whether a chain's result is its text again. Normalisation changes a text's UTF-8 length at
// most threefold either way (a stray byte becomes a three-byte replacement character), so two
// texts whose lengths differ more than ninefold are never canonically equal: a long result is
// not normalised just to learn that.
bool sameText(std::string_view result, std::string_view text) {
  const std::size_t longer = std::max(result.size(), text.size());
  const std::size_t shorter = std::min(result.size(), text.size());
  // The division rounds down, so borderline lengths are still compared: 100 bytes against 11 gives
  // 11 > 11, false, while 100 against 10 gives 11 > 10 and the texts count as different.
  if (longer / 9 > shorter) return false;
  return unicode::canonicallyEqual(result, text);
}

}  // namespace

std::string TextTransform::unescape(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  // Set while a backslash has been read but not yet written, because its meaning depends on the
  // next character.
  bool pending = false;
  unicode::forEachGrapheme(stored, [&](std::string_view character) {
    if (!pending) {
      if (character == "\\") {
        pending = true;
      } else {
        out.append(character);
      }
      return true;
    }
    // Cleared before the cases so that the second backslash of a pair does not open another
    // escape: two backslashes and an `n` give one backslash and the letter, not a line feed.
    pending = false;
    if (character == "n") {
      out.push_back('\n');
    } else if (character == "t") {
      out.push_back('\t');
    } else if (character == "\\") {
      out.push_back('\\');
    } else {
      out.push_back('\\');
      out.append(character);
    }
    return true;
  });
  if (pending) out.push_back('\\');
  return out;
}

Result<std::string, TransformFailure> TextTransform::apply(BuiltinRecipe recipe, std::string_view text) {
  // The runner reads only the steps; the id and name are there to fill the chain.
  return apply(TransformChain{Uuid{}, std::string(rawValue(recipe)), {TransformStep::builtin(recipe)}}, text);
}

Result<std::string, TransformFailure> TextTransform::apply(const TransformChain& chain, std::string_view text) {
  if (text.empty()) return fail(TransformFailure::empty());
  // Exactly 262,144 bytes still pass. Only the text given to the chain is held to this limit;
  // texts between steps may grow to `resultLimit`.
  if (text.size() > inputLimit) return fail(TransformFailure::tooLong(static_cast<std::int64_t>(inputLimit)));

  // Every step stops as soon as its text passes the result limit, so a chain never holds more
  // than a few texts of about that size at once.
  const TransformFailure tooLongResult = TransformFailure::tooLong(static_cast<std::int64_t>(resultLimit));
  std::string current(text);
  for (std::size_t index = 0; index < chain.steps.size(); ++index) {
    const auto i = static_cast<std::int64_t>(index);
    const TransformStep& step = chain.steps[index];
    switch (step.stepCase()) {
      case TransformStep::Case::builtin: {
        const BuiltinRecipe recipe = std::get<TransformStep::Builtin>(step.payload).recipe;
        // The qualifier is needed: inside the class a plain `apply` finds the member overloads and
        // hides the free function.
        auto result = transform::apply(recipe, current, resultLimit);
        if (!result) {
          switch (result.error()) {
            case RecipeFailure::noResult: return fail(TransformFailure::badInput(recipe));
            case RecipeFailure::tooLong: return fail(tooLongResult);
            // The recipe's own parse limit is the one reported here, not the larger result limit.
            case RecipeFailure::tooLongToParse:
              return fail(TransformFailure::tooLong(static_cast<std::int64_t>(inputLimit)));
          }
        }
        current = std::move(result).value();
        break;
      }
      case TransformStep::Case::replace: {
        const auto& replace = std::get<TransformStep::Replace>(step.payload);
        const auto compiled = detail::compileReplace(replace.pattern, replace.with, replace.caseInsensitive);
        if (!compiled) return fail(TransformFailure::badPattern(i));
        // The deadline is handed over anew for each `replace` step, so two of them may use 250 ms
        // each.
        ReplaceOutcome outcome = detail::replaceAllWithin(*compiled, current, stepDeadline, resultLimit);
        switch (outcome.status) {
          case ReplaceStatus::done: current = std::move(outcome.text); break;
          case ReplaceStatus::stopped: return fail(TransformFailure::timedOut(i));
          case ReplaceStatus::tooLong: return fail(tooLongResult);
        }
        break;
      }
      case TransformStep::Case::split: {
        const std::string separator = unescape(std::get<TransformStep::Split>(step.payload).by);
        if (separator.empty()) return fail(TransformFailure::badSeparator(i));
        auto lines = detail::splitIntoLines(current, separator, resultLimit);
        if (!lines) return fail(tooLongResult);
        current = std::move(*lines);
        // A split that leaves nothing ends the chain here. A recipe or `replace` step may pass an
        // empty text on, which is then judged by the later steps or the check after the loop.
        if (current.empty()) return fail(TransformFailure::empty());
        break;
      }
      case TransformStep::Case::join: {
        const std::string separator = unescape(std::get<TransformStep::Join>(step.payload).with);
        if (separator.empty()) return fail(TransformFailure::badSeparator(i));
        auto joined = detail::joinedLines(current, separator, resultLimit);
        if (!joined) return fail(tooLongResult);
        current = std::move(*joined);
        if (current.empty()) return fail(TransformFailure::empty());
        break;
      }
    }
    if (current.size() > resultLimit) return fail(tooLongResult);
  }
  if (current.empty()) return fail(TransformFailure::empty());
  // Compares by canonical equivalence, so a result that differs only in composed or decomposed
  // accents also counts as unchanged.
  if (sameText(current, text)) return fail(TransformFailure::unchanged());
  return current;
}

}  // namespace morvelt::transform
