#pragma once
// The history panel the application keeps: its window and the controller that drives it over
// the running clipboard service, as the status menu and the paste queue reach it. The window
// lives as long as the controller that draws into it; the panel's tools work over the controller.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MorveltApp/Core/History/ClipboardPanelController.h"
#include "MorveltApp/Core/History/ClipboardPanelView.h"
#include "MorveltApp/Core/History/HistoryPanel.h"
#include "MorveltApp/Core/History/SearchEngine.h"
#include "MorveltApp/Core/History/Tools/PanelTools.h"

namespace morvelt::app {

class ClipboardPanel final : public HistoryPanel {
 public:
  // What a web search from the status menu needs of the application.
  struct WebSearching {
    std::function<SearchEngine()> engine;
    // Hands a checked address to the desktop's browser; whether it went.
    std::function<bool(const std::string& address)> open;
    // A sentence for the status line ("Nothing to search").
    std::function<void(const std::string& sentence)> notice;
  };

  ClipboardPanel(MainLoop& loop, std::unique_ptr<ClipboardPanelView> view,
                 ClipboardPanelController::Providers providers, AccessibilityAnnouncer* announcer,
                 AppearanceTraits* traits, WebSearching web, PanelTools::Application tools = {});
  ~ClipboardPanel() override;
  ClipboardPanel(const ClipboardPanel&) = delete;
  ClipboardPanel& operator=(const ClipboardPanel&) = delete;

  void toggle() override { controller_->toggle(); }
  void showFullPreview(const std::string& itemID) override { controller_->showFullPreview(itemID); }
  void searchWeb(const std::string& itemID) override;
  [[nodiscard]] std::vector<std::string> markedIDsForQueue() const override;
  void dismissForQueue() override {
    if (controller_->isVisible()) controller_->dismiss(ClipboardPanelController::DismissReason::pasted);
  }
  void queueChanged() override { controller_->queueChanged(); }
  void snippetsChanged() override { controller_->snippetsChanged(); }
  void close() override { controller_->dismiss(ClipboardPanelController::DismissReason::appTerminating); }

  [[nodiscard]] ClipboardPanelController& controller() noexcept { return *controller_; }
  [[nodiscard]] ClipboardPanelView& view() noexcept { return *view_; }
  // The tools at work in the panel (transform, merge, inspector, compare, snippets, web search).
  [[nodiscard]] PanelTools& tools() noexcept { return *tools_; }

 private:
  std::unique_ptr<ClipboardPanelView> view_;
  std::unique_ptr<ClipboardPanelController> controller_;
  std::unique_ptr<PanelTools> tools_;
  WebSearching web_;
  // Tells late answers that the panel is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace morvelt::app
