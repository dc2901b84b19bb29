#include "MorveltApp/Core/Libraries/TransformFailureText.h"

#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Core/Libraries/TransformMenu.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

using transform::BuiltinRecipe;
using transform::TransformFailure;

std::string TransformFailureText::describe(const TransformFailure& failure) {
  const auto step = static_cast<long long>(failure.value) + 1;
  switch (failure.kind) {
    case TransformFailure::Kind::badInput:
      // Every built-in step names its recipe; a failure without one reads like a non-text source.
      if (!failure.recipe) return l10n::localized(textDomain, "There is nothing to transform here.");
      switch (*failure.recipe) {
        case BuiltinRecipe::base64Decode:
          return l10n::localized(textDomain, "Could not read this Base64 as UTF-8 text.");
        case BuiltinRecipe::urlDecode:
          return l10n::localized(textDomain, "Invalid URL encoding. Check the characters after %.");
        case BuiltinRecipe::jsonPretty:
          return l10n::localized(textDomain, "Invalid JSON. Check the quotes, commas, and brackets.");
        default:
          return l10n::localizedFormat(textDomain, "“%@” cannot read this text.",
                                       {TransformMenu::title(*failure.recipe)});
      }
    case TransformFailure::Kind::badPattern:
      return l10n::localizedFormat(textDomain, "Step %lld has an invalid pattern.", {step});
    case TransformFailure::Kind::badSeparator:
      return l10n::localizedFormat(textDomain, "Step %lld has an empty separator.", {step});
    case TransformFailure::Kind::timedOut:
      return l10n::localizedFormat(textDomain, "Step %lld took too long and was stopped.", {step});
    case TransformFailure::Kind::tooLong:
      return l10n::localized(textDomain, "This selection is too long to transform.");
    case TransformFailure::Kind::empty: return l10n::localized(textDomain, "Add some text to transform.");
    case TransformFailure::Kind::notText: return l10n::localized(textDomain, "There is nothing to transform here.");
    case TransformFailure::Kind::unchanged: return l10n::localized(textDomain, "Nothing changed.");
  }
  return {};
}

}  // namespace morvelt::app
