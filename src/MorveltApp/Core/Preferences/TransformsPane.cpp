/*
 * Edits the stored transform chains by copying one, changing the copy and passing it to commit(),
 * which either keeps it as the draft or saves the whole list. Step edits work on selectedChain(),
 * renames on shownChain(), and both prefer the draft to the stored chain, so successive edits
 * build on each other before anything is saved. Every save goes through saveList(), which updates
 * the refusal on show, and the open chain, onChange_ and revision_ follow only when the outcome is
 * accepted. The static functions map steps to pop-up indexes, titles and summaries, and depend on
 * one shared order of kinds.
 */
#include "MorveltApp/Core/Preferences/TransformsPane.h"

#include <algorithm>

#include "MorveltApp/Core/Libraries/TransformFailureText.h"
#include "MorveltApp/Core/Libraries/TransformLibrary.h"
#include "MorveltApp/Core/Libraries/TransformMenu.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "TextTransform/TextTransform.h"

namespace morvelt::app {

using transform::BuiltinRecipe;
using transform::TransformChain;
using transform::TransformStep;

TransformsPane::TransformsPane(std::function<Chains()> transforms,
                               std::function<LibrarySaveOutcome(Chains)> saveTransforms, std::function<void()> onChange,
                               std::function<void(const std::string&)> announce)
    : transforms_(std::move(transforms)),
      saveTransforms_(std::move(saveTransforms)),
      onChange_(std::move(onChange)),
      announce_(std::move(announce)) {}

// The draft stands in for the stored chain only when its identifier matches and the row is open.
// The summary then shows edits not yet saved, while the order still comes from the stored list.
std::vector<TransformsPane::ChainRow> TransformsPane::rows() const {
  std::vector<ChainRow> rows;
  for (const auto& stored : transforms_()) {
    const bool open = selectedChainID_ == stored.id;
    const auto& chain = open && draft_ && draft_->id == stored.id ? *draft_ : stored;
    rows.push_back({chain.id, chain.name, summary(chain), open});
  }
  return rows;
}

// The result is a copy, so callers may change it freely; nothing reaches the draft or the library
// until they hand it to commit(). An identifier whose chain has left the library gives nothing,
// and the step edits then do nothing.
std::optional<TransformChain> TransformsPane::selectedChain() const {
  if (!selectedChainID_) return std::nullopt;
  if (draft_ && draft_->id == *selectedChainID_) return draft_;
  for (const auto& chain : transforms_()) {
    if (chain.id == *selectedChainID_) return chain;
  }
  return std::nullopt;
}

// Unlike selectedChain(), this doesn't need the chain to be open, because a row can be renamed
// while closed.
std::optional<TransformChain> TransformsPane::shownChain(const Uuid& id) const {
  if (draft_ && draft_->id == id) return draft_;
  for (const auto& chain : transforms_()) {
    if (chain.id == id) return chain;
  }
  return std::nullopt;
}

void TransformsPane::toggleEdit(std::string_view idText) {
  const auto id = Uuid::parse(idText);
  if (!id) return;
  if (selectedChainID_ == *id) {
    selectedChainID_.reset();
  } else {
    selectedChainID_ = *id;
  }
  // Opening, closing or switching discards the draft, so edits held back by an invalid pattern are
  // lost here and the stored version shows again.
  draft_.reset();
  ++revision_;
}

void TransformsPane::addChain() {
  auto chains = transforms_();
  TransformChain chain{Uuid::random(), l10n::localized(textDomain, "New chain"), {}};
  // Kept apart because the chain is moved into the list before its identifier is needed for the
  // selection.
  const auto id = chain.id;
  chains.push_back(std::move(chain));
  // A refused save returns before the selection changes, so the chain that was open stays open
  // with its draft.
  if (saveList(std::move(chains)).kind != LibrarySaveOutcome::Kind::accepted) return;
  selectedChainID_ = id;
  draft_.reset();
  if (onChange_) onChange_();
  ++revision_;
}

void TransformsPane::removeChain(std::string_view idText) {
  const auto id = Uuid::parse(idText);
  if (!id) return;
  auto chains = transforms_();
  std::erase_if(chains, [&](const TransformChain& chain) { return chain.id == *id; });
  if (saveList(std::move(chains)).kind != LibrarySaveOutcome::Kind::accepted) return;
  // The selection and draft are cleared only after the removal is accepted; a refused one leaves
  // the chain open with its unsaved edits.
  if (selectedChainID_ == *id) selectedChainID_.reset();
  if (draft_ && draft_->id == *id) draft_.reset();
  if (onChange_) onChange_();
  ++revision_;
}

void TransformsPane::renameChain(std::string_view idText, std::string name) {
  const auto id = Uuid::parse(idText);
  if (!id) return;
  // Starting from the shown version keeps the draft's steps. If one of them is still invalid, the
  // new name stays in the draft with them and isn't saved yet.
  auto chain = shownChain(*id);
  if (!chain) return;
  chain->name = std::move(name);
  commit(std::move(*chain));
}

void TransformsPane::addStep() {
  auto chain = selectedChain();
  if (!chain) return;
  // A new step starts as the first recipe, the entry at index 0 of the kind pop-up.
  chain->steps.push_back(TransformStep::builtin(transform::allBuiltinRecipes.front()));
  commit(std::move(*chain));
}

void TransformsPane::removeStep(std::size_t index) {
  auto chain = selectedChain();
  if (!chain || index >= chain->steps.size()) return;
  chain->steps.erase(chain->steps.begin() + static_cast<std::ptrdiff_t>(index));
  commit(std::move(*chain));
}

// Shared path of the step changes: it checks the position, lets `edit` alter a copy of the step,
// and commits only if `edit` returns true. A false return means the step is of another kind, and
// then nothing is saved or redrawn.
void TransformsPane::editStep(std::size_t index, const std::function<bool(TransformStep&)>& edit) {
  auto chain = selectedChain();
  if (!chain || index >= chain->steps.size()) return;
  if (!edit(chain->steps[index])) return;
  commit(std::move(*chain));
}

void TransformsPane::changeStepKind(std::size_t index, int kind) {
  editStep(index, [&](TransformStep& step) {
    // The whole step is replaced, so a pattern or separator typed for the previous kind isn't
    // carried over.
    step = stepForKind(kind);
    return true;
  });
}

void TransformsPane::changeSeparator(std::size_t index, std::string separator) {
  editStep(index, [&](TransformStep& step) {
    // One text field serves two kinds: it is the text to split at or the text to join with,
    // depending on the payload the step holds.
    if (auto* split = std::get_if<TransformStep::Split>(&step.payload)) {
      split->by = std::move(separator);
      return true;
    }
    if (auto* join = std::get_if<TransformStep::Join>(&step.payload)) {
      join->with = std::move(separator);
      return true;
    }
    return false;
  });
}

void TransformsPane::changePattern(std::size_t index, std::string pattern) {
  editStep(index, [&](TransformStep& step) {
    auto* replace = std::get_if<TransformStep::Replace>(&step.payload);
    if (!replace) return false;
    replace->pattern = std::move(pattern);
    return true;
  });
}

void TransformsPane::changeReplacement(std::size_t index, std::string replacement) {
  editStep(index, [&](TransformStep& step) {
    auto* replace = std::get_if<TransformStep::Replace>(&step.payload);
    if (!replace) return false;
    replace->with = std::move(replacement);
    return true;
  });
}

void TransformsPane::changeCaseInsensitive(std::size_t index, bool on) {
  editStep(index, [&](TransformStep& step) {
    auto* replace = std::get_if<TransformStep::Replace>(&step.payload);
    if (!replace) return false;
    replace->caseInsensitive = on;
    return true;
  });
}

// The single gate between an edit and the library: one invalid step anywhere holds back the whole
// chain, its name included, as the draft. For example, with three steps of which the second has a
// bad pattern, a change to the third also stays unsaved until the second is mended.
void TransformsPane::commit(TransformChain chain) {
  // A chain without steps passes, since all_of is true for an empty range; a new chain can
  // therefore be renamed and saved before it has steps.
  const bool valid = std::all_of(chain.steps.begin(), chain.steps.end(),
                                 [](const TransformStep& step) { return step.hasValidPattern(); });
  if (!valid) {
    draft_ = std::move(chain);
    ++revision_;
    return;
  }
  draft_.reset();
  // The list is read afresh so that the save carries the library's current chains with only this
  // one exchanged.
  auto chains = transforms_();
  const auto it = std::find_if(chains.begin(), chains.end(),
                               [&](const TransformChain& stored) { return stored.id == chain.id; });
  // The chain may have left the library while it was being edited; it is then dropped, not added
  // again.
  if (it == chains.end()) return;
  *it = std::move(chain);
  if (saveList(std::move(chains)).kind != LibrarySaveOutcome::Kind::accepted) return;
  if (onChange_) onChange_();
  ++revision_;
}

// Without a save function the outcome is `unavailable`, so callers treat the change as not
// accepted. The refusal is updated on every call, whatever the outcome, before the caller acts on
// it.
LibrarySaveOutcome TransformsPane::saveList(Chains chains) {
  const auto outcome = saveTransforms_ ? saveTransforms_(std::move(chains)) : LibrarySaveOutcome::unavailable();
  showRefusal(TransformLibrary::describe(outcome), true);
  return outcome;
}

TransformsPane::Preview TransformsPane::preview(std::string_view sample) const {
  // Works on the shown version, so an unsaved draft is tried as it stands and its error becomes
  // the preview's text.
  const auto chain = selectedChain();
  if (!chain) return {};
  auto result = transform::TextTransform::apply(*chain, sample);
  if (result.ok()) return {std::move(result.value()), false};
  return {TransformFailureText::describe(result.error()), true};
}

void TransformsPane::showRefusal(std::optional<std::string> text, bool announce) {
  refusal_ = std::move(text);
  // Hiding the refusal is silent: there is speech only when a text is set.
  if (announce && refusal_ && announce_) announce_(*refusal_);
}

void TransformsPane::unreadable() {
  const auto sentence = TransformLibrary::unavailableText();
  // The comparison keeps the same sentence from being announced again when this is called
  // repeatedly.
  if (refusal_ && *refusal_ != sentence) showRefusal(sentence, true);
}

void TransformsPane::loaded() {
  showRefusal(std::nullopt, false);
  ++revision_;
}

// Builds the text step by step, placing the arrow before each part but the first. A split at ","
// followed by a replace of "a+" reads: split at “,” → /a+/. A chain without steps gives an empty
// text.
std::string TransformsPane::summary(const TransformChain& chain) {
  std::string text;
  for (const auto& step : chain.steps) {
    if (!text.empty()) text += " → ";
    std::visit(
        [&](const auto& payload) {
          using T = std::decay_t<decltype(payload)>;
          if constexpr (std::is_same_v<T, TransformStep::Builtin>) {
            text += TransformMenu::title(payload.recipe);
          } else if constexpr (std::is_same_v<T, TransformStep::Replace>) {
            text += "/" + payload.pattern + "/";
          } else if constexpr (std::is_same_v<T, TransformStep::Split>) {
            // The remaining `else` is the join case; a new payload type would land there too and
            // needs its own branch.
            text += l10n::localizedFormat(textDomain, "split at “%@”", {payload.by});
          } else {
            text += l10n::localizedFormat(textDomain, "join with “%@”", {payload.with});
          }
        },
        step.payload);
  }
  return text;
}

// Inverse of stepForKind() for the kind, not for the step's texts. A recipe's index is its
// position in allBuiltinRecipes, so reordering that list changes the indexes.
int TransformsPane::kindIndex(const TransformStep& step) noexcept {
  switch (step.stepCase()) {
    case TransformStep::Case::builtin: {
      const auto recipe = std::get<TransformStep::Builtin>(step.payload).recipe;
      const auto it = std::find(transform::allBuiltinRecipes.begin(), transform::allBuiltinRecipes.end(), recipe);
      return static_cast<int>(it - transform::allBuiltinRecipes.begin());
    }
    case TransformStep::Case::replace: return replaceKind;
    case TransformStep::Case::split: return splitKind;
    case TransformStep::Case::join: return joinKind;
  }
  return 0;
}

// Indexes 0 to 19 give recipes, 21 a split at a comma and 22 a join with a comma and a space.
// Anything else, 20 and out-of-range values included, gives an empty, case-sensitive replace.
TransformStep TransformsPane::stepForKind(int kind) {
  if (kind >= 0 && kind < static_cast<int>(transform::allBuiltinRecipes.size())) {
    return TransformStep::builtin(transform::allBuiltinRecipes[static_cast<std::size_t>(kind)]);
  }
  if (kind == splitKind) return TransformStep::split(",");
  if (kind == joinKind) return TransformStep::join(", ");
  return TransformStep::replace("", "", false);
}

// The order must match kindIndex() and the constants in the header: after the twenty recipes, the
// three titles land on 20, 21 and 22.
std::vector<std::string> TransformsPane::kindTitles() {
  std::vector<std::string> titles;
  for (const auto recipe : transform::allBuiltinRecipes) titles.push_back(TransformMenu::title(recipe));
  titles.push_back(l10n::localized(textDomain, "Regex replace"));
  titles.push_back(l10n::localized(textDomain, "Split at…"));
  titles.push_back(l10n::localized(textDomain, "Join with…"));
  return titles;
}

// An empty pattern gets no warning, so a replace step just added isn't marked before the user has
// typed anything.
bool TransformsPane::showsInvalidPattern(const TransformStep& step) {
  const auto* replace = std::get_if<TransformStep::Replace>(&step.payload);
  return replace && !replace->pattern.empty() && !step.hasValidPattern();
}

}  // namespace morvelt::app
