/*
 * Ties the history panel's window, controller and tools together and takes them down in the order
 * their references require. A web search for an item is also run from here: the item's text is
 * fetched through the controller's provider, WebSearchTool turns it into an address or a sentence,
 * and the application's callbacks open the one or show the other.
 */
#include "MorveltApp/Core/History/ClipboardPanel.h"

#include "MorveltApp/Core/History/Tools/WebSearchTool.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"

namespace morvelt::app {

// Each part is built on the one before, so the members must stay declared in this order: view,
// controller, tools.
ClipboardPanel::ClipboardPanel(MainLoop& loop, std::unique_ptr<ClipboardPanelView> view,
                               ClipboardPanelController::Providers providers, AccessibilityAnnouncer* announcer,
                               AppearanceTraits* traits, WebSearching web, PanelTools::Application tools)
    : view_(std::move(view)),
      controller_(std::make_unique<ClipboardPanelController>(loop, *view_, std::move(providers), announcer, traits)),
      tools_(std::make_unique<PanelTools>(loop, *controller_, std::move(tools), announcer)),
      web_(std::move(web)) {}

// The flag falls first, so an answer that arrives during the teardown returns before it touches a
// member. The window goes last, as a member, after the controller that draws into it.
ClipboardPanel::~ClipboardPanel() {
  *alive_ = false;
  // The tools let go of the controller, and the controller of its window, before each goes.
  tools_.reset();
  controller_.reset();
}

std::vector<std::string> ClipboardPanel::markedIDsForQueue() const {
  // Marked rows count only while the user sees them.
  if (!controller_->isVisible()) return {};
  return controller_->markedIDsForQueue();
}

void ClipboardPanel::searchWeb(const std::string& itemID) {
  auto& text = controller_->providers().text;
  if (!text) return;
  text(itemID, [this, alive = std::weak_ptr<bool>(alive_)](std::optional<std::string> found) {
    const auto kept = alive.lock();
    if (!kept || !*kept) return;
    // The engine is asked for when the text arrives, not when the search was requested.
    const auto engine = web_.engine ? web_.engine() : SearchEngine{};
    const auto step = WebSearchTool::searched(found, false, engine);
    if (step.goesOn()) {
      DiagnosticLog::write(step.next->log, DiagnosticLog::Channel::clipboard);
      // Without an opener, or when it reports false, control falls through to the sentence, which
      // is shown if there is one.
      if (web_.open && web_.open(step.next->address)) return;
    }
    if (!step.sentence.empty() && web_.notice) web_.notice(step.sentence);
  });
}

}  // namespace morvelt::app
