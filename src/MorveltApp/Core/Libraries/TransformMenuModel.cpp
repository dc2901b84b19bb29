#include "MorveltApp/Core/Libraries/TransformMenuModel.h"

#include <algorithm>

#include "KeyTapCore/ApplyPlan.h"
#include "MorveltApp/Core/Libraries/TransformFailureText.h"
#include "MorveltApp/Core/Libraries/TransformMenu.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Unicode.h"
#include "TextTransform/TextTransform.h"

namespace morvelt::app {
namespace {

using transform::TextTransform;
using transform::TransformChain;
using transform::TransformFailure;
using transform::TransformStep;

// A character whose first scalar is a line feed, vertical tab, form feed, carriage return
// (with its line feed, one character), next line, line separator or paragraph separator.
bool isLineBreak(std::string_view character) {
  const auto first = unicode::firstScalar(character);
  if (!first) return false;
  switch (*first) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
  }
}

bool hasReplaceStep(const TransformChain& chain) {
  return std::any_of(chain.steps.begin(), chain.steps.end(),
                     [](const TransformStep& step) { return step.stepCase() == TransformStep::Case::replace; });
}

struct MergeSeparator {
  const char* separator;
  const char* title;
};

constexpr std::array<MergeSeparator, 4> mergeSeparators{{
    {"\n", "with new lines"},
    {"\n\n", "with a blank line"},
    {", ", "with commas"},
    {" ", "with spaces"},
}};

}  // namespace

std::vector<TransformMenuNode> TransformMenuModel::build(std::string_view text,
                                                         const std::vector<TransformChain>& chains,
                                                         const TransformPath& path,
                                                         const std::vector<std::string>& merging,
                                                         std::size_t skipping) {
  if (merging.size() + skipping >= 2) {
    return {TransformMenuNode::submenu(l10n::localized(textDomain, "Merge"), mergeOptions(merging))};
  }

  std::vector<TransformMenuNode> nodes;
  for (const auto recipe : converters) {
    nodes.push_back(TransformMenuNode::option(recipeOption(recipe, TransformMenu::title(recipe), text, path)));
  }
  nodes.push_back(TransformMenuNode::separator());
  nodes.push_back(TransformMenuNode::header(l10n::localized(textDomain, "Cleanup")));
  for (const auto recipe : cleanup) {
    nodes.push_back(TransformMenuNode::option(recipeOption(recipe, TransformMenu::title(recipe), text, path)));
  }
  std::vector<TransformOption> joins;
  for (const auto recipe : join) joins.push_back(recipeOption(recipe, shortTitle(recipe), text, path));
  nodes.push_back(TransformMenuNode::submenu(l10n::localized(textDomain, "Join lines"), std::move(joins)));
  std::vector<TransformOption> splits;
  for (const auto recipe : split) splits.push_back(recipeOption(recipe, shortTitle(recipe), text, path));
  nodes.push_back(TransformMenuNode::submenu(l10n::localized(textDomain, "Split into lines"), std::move(splits)));

  if (!chains.empty()) {
    nodes.push_back(TransformMenuNode::separator());
    for (const auto& chain : chains) {
      if (hasReplaceStep(chain)) {
        // Regular expressions can take long; such a chain runs only when chosen.
        nodes.push_back(TransformMenuNode::option({chain, chain.name, std::nullopt, true, std::nullopt, std::nullopt}));
      } else {
        nodes.push_back(TransformMenuNode::option(evaluate(chain, chain.name, text, path)));
      }
    }
  }
  return nodes;
}

std::string TransformMenuModel::excerpt(std::string_view text, std::size_t limit) {
  // Only the characters that can still show matter: each one gives at least one character of
  // the excerpt, so `limit` + 1 of them decide whether it is cut.
  std::string shown;
  std::size_t taken = 0;
  bool more = false;
  unicode::forEachGrapheme(text, [&](std::string_view character) {
    if (taken == limit + 1) {
      more = true;
      return false;
    }
    if (isLineBreak(character)) {
      shown += " ⏎ ";
    } else {
      shown += character;
    }
    ++taken;
    return true;
  });
  if (!more && unicode::graphemeCount(shown) <= limit) return shown;
  shown.resize(unicode::graphemePrefixBytes(shown, limit));
  return shown + "…";
}

std::size_t TransformMenuModel::lineCount(std::string_view text) {
  // A line-breaking scalar always begins a character of its own, and a carriage return with
  // its line feed is one character: so a byte scan counts the same as a walk by characters.
  std::size_t lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 0x0A) {
      if (i == 0 || text[i - 1] != '\r') ++lines;
    } else if (b == 0x0B || b == 0x0C || b == 0x0D) {
      ++lines;
    } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      ++lines;
    } else if (b == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      ++lines;
    }
  }
  return lines;
}

TransformOption TransformMenuModel::recipeOption(BuiltinRecipe recipe, std::string title, std::string_view text,
                                                 const TransformPath& path) {
  TransformChain chain{Uuid::random(), TransformMenu::title(recipe), {TransformStep::builtin(recipe)}};
  return evaluate(std::move(chain), std::move(title), text, path);
}

TransformOption TransformMenuModel::evaluate(TransformChain chain, std::string title, std::string_view text,
                                             const TransformPath& path) {
  auto outcome = TextTransform::apply(chain, text);
  auto [line, enabled] = subtitle(outcome, path);
  return {std::move(chain), std::move(title), std::move(line), enabled, std::move(outcome), std::nullopt};
}

std::pair<std::string, bool> TransformMenuModel::subtitle(const TransformOutcome& outcome, const TransformPath& path) {
  if (!outcome.ok()) {
    if (outcome.error().kind == TransformFailure::Kind::unchanged) {
      return {l10n::localized(textDomain, "changes nothing"), false};
    }
    return {TransformFailureText::describe(outcome.error()), false};
  }
  const auto& result = outcome.value();
  if (path.kind == TransformPath::Kind::selection) {
    switch (keytap::writability(result).kind) {
      case keytap::ReplacementWritability::Kind::hasLineBreak:
        return {l10n::localizedFormat(textDomain, "more than one line — the %@ panel will paste it", {path.panelChord}),
                false};
      case keytap::ReplacementWritability::Kind::tooLong:
        return {l10n::localizedFormat(textDomain, "too long — the %@ panel will paste it", {path.panelChord}), false};
      case keytap::ReplacementWritability::Kind::writable: break;
    }
  }
  return {resultSubtitle(result), true};
}

std::string TransformMenuModel::resultSubtitle(const std::string& result) {
  const auto lines = lineCount(result);
  if (lines < 2) return excerpt(result, subtitleLimit);
  return l10n::localizedCount(textDomain, "%lld line: %@", "%lld lines: %@", static_cast<long long>(lines),
                              {excerpt(result, subtitleLimit)});
}

std::vector<TransformOption> TransformMenuModel::mergeOptions(const std::vector<std::string>& merging) {
  std::vector<TransformOption> options;
  for (const auto& [separator, englishTitle] : mergeSeparators) {
    auto title = l10n::localized(textDomain, englishTitle);
    TransformOption option{{Uuid::random(), l10n::localizedFormat(textDomain, "Merge %@", {title}), {}},
                           title,
                           std::nullopt,
                           false,
                           std::nullopt,
                           std::string(separator)};
    if (merging.size() < 2) {
      option.subtitle = l10n::localized(textDomain, "text only");
    } else {
      std::string joined;
      for (std::size_t i = 0; i < merging.size(); ++i) {
        if (i > 0) joined += separator;
        joined += merging[i];
      }
      option.subtitle = resultSubtitle(joined);
      option.enabled = true;
      option.result = TransformOutcome(std::move(joined));
    }
    options.push_back(std::move(option));
  }
  return options;
}

std::string TransformMenuModel::shortTitle(BuiltinRecipe recipe) {
  switch (recipe) {
    case BuiltinRecipe::linesToCommaList: return l10n::localized(textDomain, "with commas");
    case BuiltinRecipe::wordsToLines: return l10n::localized(textDomain, "at spaces");
    case BuiltinRecipe::linesJoinedBySemicolon: return l10n::localized(textDomain, "with “; ”");
    case BuiltinRecipe::linesJoinedBySpace: return l10n::localized(textDomain, "with spaces");
    case BuiltinRecipe::linesJoinedByTab: return l10n::localized(textDomain, "with tabs");
    case BuiltinRecipe::linesJoinedByBlankLine: return l10n::localized(textDomain, "with a blank line");
    case BuiltinRecipe::splitByComma: return l10n::localized(textDomain, "at commas");
    case BuiltinRecipe::splitBySemicolon: return l10n::localized(textDomain, "at “;”");
    case BuiltinRecipe::splitByTab: return l10n::localized(textDomain, "at tabs");
    default: return TransformMenu::title(recipe);
  }
}

}  // namespace morvelt::app
