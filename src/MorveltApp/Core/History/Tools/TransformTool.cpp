/*
 * Turns fetched texts into a menu and the picked entry into a step for the panel. The same texts
 * value has to be passed to both calls, because the menu is built from it and the pick is applied
 * to it. A pick with a separator goes to the merge; any other needs an item text and runs the
 * option's chain, unless the option already carries a result.
 */
#include "MorveltApp/Core/History/Tools/TransformTool.h"

#include <utility>

#include "MorveltApp/Core/Libraries/TransformFailureText.h"
#include "MorveltApp/Core/Libraries/TransformMenuModel.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "TextTransform/TextTransform.h"

namespace morvelt::app {

TransformTool::Texts TransformTool::forItem(std::optional<std::string> text) {
  Texts out;
  out.item = std::move(text);
  return out;
}

TransformTool::Texts TransformTool::forMarks(const std::vector<std::optional<std::string>>& texts,
                                             std::size_t skipped) {
  Texts out;
  out.marked = true;
  out.skipped = skipped;
  // With texts "a", none, "b" and one mark already skipped, this merges "a" and "b" and reports
  // two skipped.
  for (const auto& text : texts) {
    if (text) {
      out.merging.push_back(*text);
    } else {
      ++out.skipped;
    }
  }
  return out;
}

std::optional<std::vector<TransformMenuNode>> TransformTool::menu(const Texts& texts,
                                                                  const std::vector<transform::TransformChain>& chains,
                                                                  bool dismissed) {
  if (!texts.item && !texts.marked) return std::nullopt;
  if (dismissed) return std::nullopt;
  // For marks there is no item, so the menu is built from an empty text plus the merging list.
  return TransformMenuModel::build(texts.item.value_or(std::string()), chains, TransformPath::panel(), texts.merging,
                                   texts.skipped);
}

ToolStep<ResultCard> TransformTool::picked(const std::optional<TransformOption>& option, const Texts& texts,
                                           bool dismissed) {
  if (!option || dismissed) return ToolStep<ResultCard>::drop();
  // Tests that a separator is present, not what it holds: an empty one still means a merge, with
  // nothing between the texts.
  if (option->mergeSeparator) {
    auto card = merge(texts.merging, *option->mergeSeparator, texts.skipped, *option);
    return card ? ToolStep<ResultCard>::to(std::move(*card)) : ToolStep<ResultCard>::drop();
  }
  if (!texts.item) return ToolStep<ResultCard>::drop();
  TransformOutcome outcome = option->result ? *option->result
                                            : transform::TextTransform::apply(option->chain, *texts.item);
  if (!outcome.ok()) return ToolStep<ResultCard>::spoken(TransformFailureText::describe(outcome.error()));
  return ToolStep<ResultCard>::to(ResultCard::transformed(std::move(outcome.value()), option->chain.name));
}

std::optional<ResultCard> TransformTool::merge(const std::vector<std::string>& texts, const std::string& separator,
                                               std::size_t skipped, const TransformOption& option) {
  // Also keeps the size sum below from wrapping around on an empty list.
  if (texts.size() < 2) return std::nullopt;
  std::string title = option.chain.name;
  if (skipped >= 1) {
    title += " · " + l10n::localizedFormat(textDomain, "skipped: %lld", {static_cast<long long>(skipped)});
  }
  // Three texts of 2, 1 and 3 bytes with a 2-byte separator need 2 * 2 + 6 = 10 bytes, reserved
  // once.
  std::size_t size = separator.size() * (texts.size() - 1);
  for (const auto& text : texts) size += text.size();
  std::string joined;
  joined.reserve(size);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += texts[i];
  }
  return ResultCard::transformed(std::move(joined), std::move(title));
}

}  // namespace morvelt::app
