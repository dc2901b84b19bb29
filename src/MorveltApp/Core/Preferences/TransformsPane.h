#pragma once
// The Transforms tab: the user's transform chains. A chain is created, renamed, opened to edit
// its steps, removed, and tried on a sample text in the preview. Every accepted change is
// saved at once as the whole new list through the transform library; a chain with an invalid
// step is kept as an unsaved draft until every step is valid. Main thread.
//
// The list is read from the library every time; the pane keeps only which chain is open, its
// unsaved draft and the refusal on show. The first two outlive the window, the refusal does
// not.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MorveltApp/Core/Libraries/LibrarySaveOutcome.h"
#include "Platform/Base/Uuid.h"
#include "TextTransform/TransformStep.h"

namespace morvelt::app {

class TransformsPane {
 public:
  using Chains = std::vector<transform::TransformChain>;

  // The kind pop-up of a step: the twenty recipes in their order, then these three.
  static constexpr int replaceKind = 20;
  static constexpr int splitKind = 21;
  static constexpr int joinKind = 22;
  static constexpr int kindCount = 23;

  // One chain as its row shows it.
  struct ChainRow {
    Uuid id;
    std::string name;
    std::string summary;
    bool open = false;
    friend bool operator==(const ChainRow&, const ChainRow&) = default;
  };

  // What the preview shows: the result, or the failure's sentence (shown dimmed).
  struct Preview {
    std::string text;
    bool failure = false;
    friend bool operator==(const Preview&, const Preview&) = default;
  };

  TransformsPane(std::function<Chains()> transforms, std::function<LibrarySaveOutcome(Chains)> saveTransforms,
                 std::function<void()> onChange, std::function<void(const std::string&)> announce);

  // The chains in stored order, the open one in its shown version (its draft when it has one).
  [[nodiscard]] std::vector<ChainRow> rows() const;
  // The open chain in its shown version; nothing when none is open or it is gone.
  [[nodiscard]] std::optional<transform::TransformChain> selectedChain() const;
  [[nodiscard]] std::optional<Uuid> selectedChainID() const noexcept { return selectedChainID_; }
  [[nodiscard]] const std::optional<transform::TransformChain>& draft() const noexcept { return draft_; }
  // Counts the changes after which the list must be drawn again.
  [[nodiscard]] std::uint64_t revision() const noexcept { return revision_; }

  // Row actions, by the chain identifier's text; nothing for a text that is no identifier.
  void toggleEdit(std::string_view idText);
  void addChain();
  void removeChain(std::string_view idText);
  void renameChain(std::string_view idText, std::string name);
  // Step actions on the open chain, by step position; nothing out of range.
  void addStep();
  void removeStep(std::size_t index);
  void changeStepKind(std::size_t index, int kind);
  void changeSeparator(std::size_t index, std::string separator);
  void changePattern(std::size_t index, std::string pattern);
  void changeReplacement(std::size_t index, std::string replacement);
  void changeCaseInsensitive(std::size_t index, bool on);

  // Runs the open chain on the sample; empty with no chain open.
  [[nodiscard]] Preview preview(std::string_view sample) const;

  // The refusal on show, if any.
  [[nodiscard]] const std::optional<std::string>& refusal() const noexcept { return refusal_; }
  // Shows (or hides, with nothing) the refusal; `announce` speaks it.
  void showRefusal(std::optional<std::string> text, bool announce);
  // The library's store turned out unreadable: a refusal on show becomes that sentence.
  void unreadable();
  // The library has loaded: the refusal goes and the list is drawn again.
  void loaded();
  // Something outside the pane changed the list: draw it again.
  void redraw() { ++revision_; }
  // The window closed: the refusal goes; the open chain and its draft stay.
  void windowClosed() { refusal_.reset(); }

  // One line per chain: its steps joined with " → ".
  [[nodiscard]] static std::string summary(const transform::TransformChain& chain);
  // The kind pop-up's index of a step, and the new step each index makes.
  [[nodiscard]] static int kindIndex(const transform::TransformStep& step) noexcept;
  [[nodiscard]] static transform::TransformStep stepForKind(int kind);
  // The kind pop-up's titles, in order.
  [[nodiscard]] static std::vector<std::string> kindTitles();
  // Whether a step row warns "invalid pattern — not saved".
  [[nodiscard]] static bool showsInvalidPattern(const transform::TransformStep& step);

 private:
  // The chain a row action names, as shown.
  std::optional<transform::TransformChain> shownChain(const Uuid& id) const;
  void editStep(std::size_t index, const std::function<bool(transform::TransformStep&)>& edit);
  void commit(transform::TransformChain chain);
  LibrarySaveOutcome saveList(Chains chains);

  std::function<Chains()> transforms_;
  std::function<LibrarySaveOutcome(Chains)> saveTransforms_;
  std::function<void()> onChange_;
  std::function<void(const std::string&)> announce_;

  std::optional<Uuid> selectedChainID_;
  std::optional<transform::TransformChain> draft_;
  std::optional<std::string> refusal_;
  std::uint64_t revision_ = 0;
};

}  // namespace morvelt::app
