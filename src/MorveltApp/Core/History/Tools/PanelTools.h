#pragma once
// The history panel's tools at work in the panel: transforming an item or merging marked
// items (the transform menu over the panel, then a result card that Return pastes), the
// character inspector and its fixes, the comparison of two marked items as text or JSON, the
// snippets (a paste at once, or the fields card first) and keeping an item as a snippet, and
// the web search. It installs itself as the controller's `toolEffect` and `toolCommand`,
// takes the texts from the controller's text provider and lays its cards over the panel with
// `raise`; the heavy work (inspection, fixes, comparison) runs on the controller's timed worker
// under the tools' deadline, and stops when its card or the panel closes. Every answer that
// arrives after the panel closed (`dismissals` moved) is dropped.
//
// Main thread. It must not outlive the controller; it lets go of the controller's providers
// when it goes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/History/ClipboardPanelController.h"
#include "MorveltApp/Core/History/SearchEngine.h"
#include "MorveltApp/Core/History/Tools/CompareTool.h"
#include "MorveltApp/Core/History/Tools/InspectorReport.h"
#include "MorveltApp/Core/History/Tools/ResultCard.h"
#include "MorveltApp/Core/History/Tools/SnippetFields.h"
#include "MorveltApp/Core/History/Tools/SnippetMoment.h"
#include "MorveltApp/Core/History/Tools/ToolJob.h"
#include "MorveltApp/Core/History/Tools/ToolStep.h"
#include "MorveltApp/Core/History/Tools/TransformTool.h"
#include "Platform/Base/MainLoop.h"
#include "TextTransform/TransformStep.h"

namespace morvelt::app {

class AccessibilityAnnouncer;

class PanelTools {
 public:
  // What the tools need of the application; a missing closure does nothing (or answers empty).
  struct Application {
    // The user's transform chains.
    std::function<std::vector<transform::TransformChain>()> chains;
    // Pastes a rendered snippet into the application that was in front; moves the caret back
    // `cursorBack` characters when there is one.
    std::function<void(const std::string& text, std::optional<std::int64_t> cursorBack)> pasteSnippet;
    // Starts a new snippet with the text in the settings window.
    std::function<void(const std::string& text)> makeSnippet;
    // The text on the clipboard now, for the clipboard placeholder.
    std::function<void(std::function<void(std::optional<std::string>)> reply)> clipboardText;
    std::function<SearchEngine()> searchEngine;
    // Hands a web address to the browser (the application checks it again); whether it went.
    std::function<bool(const std::string& address)> openURL;
    // When and where snippets are rendered; the current moment without one.
    std::function<SnippetMoment()> moment;
  };

  // Installs the tools on the controller. `announcer` may be null (nothing is spoken).
  PanelTools(MainLoop& loop, ClipboardPanelController& controller, Application application,
             AccessibilityAnnouncer* announcer = nullptr);
  ~PanelTools();
  PanelTools(const PanelTools&) = delete;
  PanelTools& operator=(const PanelTools&) = delete;

  // A tool effect of the panel's model (the controller's `toolEffect`).
  void perform(const PanelEffect& effect);
  // A command while a tool's card is open (the controller's `toolCommand`); whether it took it.
  bool command(const ClipboardPanelController::OpenOverlay& open, const PanelCommand& command);

  // --- The tools ---------------------------------------------------------------------------
  // Transforms the item's text, or merges the marked items' texts (no item), through the
  // transform menu; the result card shows what the chosen entry gives.
  void transform(const std::optional<std::string>& itemID, const std::vector<std::string>& marks, int skipped);
  void inspect(const std::string& itemID);
  // Runs a fix on the open inspector's text; its result card replaces the inspector.
  void pick(transform::InspectorFix fix, const std::shared_ptr<const InspectorReport>& report);
  void compare(const std::string& older, const std::string& newer);
  void pasteSnippet(const Uuid& snippetID);
  void keepAsSnippet(const std::string& itemID);
  void searchWeb(const std::string& itemID);

  // --- Cards (each closes the card that is open) ----------------------------------------------
  void showResult(const ResultCard& card);
  void showInspector(const InspectorReport& report);
  void showCompare(const CompareTool::Card& card);
  // A snippet's fields card, or its paste at once when it has no fields.
  void openSnippetCard(SnippetCard card);

  // The values typed for each snippet so far.
  [[nodiscard]] const SnippetFields& snippetFields() const noexcept { return fields_; }

 private:
  template <class Next>
  bool settle(const ToolStep<Next>& step);
  template <class Value>
  void run(ToolJob<Value> job, std::function<void(std::optional<Value>)> answer);
  void text(const std::string& itemID, std::function<void(std::optional<std::string>)> reply);
  // The items' texts, fetched one after the other after those already `got`.
  void texts(std::vector<std::string> itemIDs, std::shared_ptr<std::vector<std::optional<std::string>>> got,
             std::function<void(std::vector<std::optional<std::string>>)> done);
  void offerTransform(const TransformTool::Texts& texts, std::int64_t opening);
  void pasteRendered(const SnippetFields::Paste& paste);
  void announce(const std::string& sentence);
  [[nodiscard]] bool dismissedSince(std::int64_t opening) const { return controller_.dismissals() != opening; }
  [[nodiscard]] SnippetMoment moment() const;
  template <class F>
  [[nodiscard]] auto guarded(F f);

  MainLoop& loop_;
  ClipboardPanelController& controller_;
  Application app_;
  AccessibilityAnnouncer* announcer_;
  SnippetFields fields_;

  // What the open card of each kind shows (read while the controller says that card is open).
  std::shared_ptr<const InspectorReport> inspectorShown_;
  std::optional<ResultCard> resultShown_;
  std::optional<CompareTool::Card> compareShown_;
  std::optional<SnippetCard> snippetShown_;
  std::vector<std::string> snippetInputs_;

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <class F>
auto PanelTools::guarded(F f) {
  return [alive = std::weak_ptr<bool>(alive_), f = std::move(f)](auto&&... args) mutable {
    if (alive.expired()) return;
    f(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace morvelt::app
