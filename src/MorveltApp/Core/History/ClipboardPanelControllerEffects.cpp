// The history panel's effects: what a command's effect does (paste, copy, pin, delete, the
// queue's edits, reloads, closing, the settings, the refusals in the status line), and the
// cards laid over the panel (the keyboard help and the preview).

#include "MorveltApp/Core/Announcements/AccessibilityAnnouncer.h"
#include "MorveltApp/Core/Appearance/AppearanceTraits.h"
#include "MorveltApp/Core/History/ClipboardPanelController.h"
#include "MorveltApp/Core/History/PanelHelp.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

std::string text(const char* msgid) { return l10n::localized(textDomain, msgid); }

}  // namespace

// The model has already chosen the effect; this only carries it out. Replies from the service may
// come after the controller is gone, so each closure that touches it tests the weak token before
// anything else.
void ClipboardPanelController::perform(const PanelEffect& effect) {
  using Case = PanelEffect::Case;
  const std::weak_ptr<bool> alive = alive_;
  const std::string id(effect.itemID());
  switch (effect.kind) {
    case Case::paste:
      // The panel is closed before the paste starts: the target takes the keyboard back.
      dismiss(DismissReason::pasted);
      if (providers_.paste) {
        // The reply takes the announcer rather than the controller, since the outcome of a paste
        // is spoken and changes nothing in the panel. An empty outcome stays silent.
        providers_.paste(id, effect.plain, [alive, announcer = announcer_](std::optional<clip::PasteOutcome> outcome) {
          if (!alive.expired() && outcome && announcer != nullptr) announcer->announcePasteOutcome(*outcome);
        });
      }
      return;
    case Case::copyOnly:
      dismiss(DismissReason::pasted);
      if (providers_.copyOnly) providers_.copyOnly(id);
      return;
    case Case::delete_:
      if (!providers_.deleteItem) return;
      providers_.deleteItem(id, [this, alive](bool) {
        if (alive.expired()) return;
        // Runs whatever the deletion answered, so the list shows what the store holds now. The
        // deleted row may have been the last of its application, hence the new read of the
        // sources; that read only updates the model, and the pills are drawn again when the reload
        // shows its rows.
        loadKnownSources();
        reload();
      });
      return;
    case Case::togglePin:
      if (!providers_.togglePin) return;
      providers_.togglePin(id, [this, alive](bool) {
        if (!alive.expired()) reload();
      });
      return;
    case Case::moveInQueue:
      // The edit has to come before the reload, which asks `queueProvider` for the queue afresh
      // and would otherwise collect the old order.
      if (providers_.moveInQueue) providers_.moveInQueue(effect.from, effect.to);
      reload();
      return;
    case Case::removeFromQueue:
      if (providers_.removeFromQueue) providers_.removeFromQueue(effect.from);
      reload();
      return;
    case Case::nothing: return;
    case Case::reload: reload(); return;
    case Case::dismiss: dismiss(DismissReason::escape); return;
    case Case::openSettings:
      dismiss(DismissReason::escape);
      if (providers_.onOpenSettings) providers_.onOpenSettings();
      return;
    case Case::refusedWhileMarked:
      setStatus(l10n::localizedFormat(textDomain, "Several marked: %@ — queue, Super+T — merge, Esc — clear marks",
                                      {queueChord()}),
                true);
      return;
    case Case::inspectRefusedNotText: setStatus(text("Only text can be checked"), true); return;
    case Case::compareRefused: setStatus(text("Mark exactly two text entries"), true); return;
    case Case::queueHint:
      setStatus(l10n::localizedFormat(textDomain, "%@ — paste the next", {queueChord()}), true);
      return;
    case Case::snippetRefusedNotText: setStatus(text("Only text can be a snippet"), true); return;
    case Case::searchRefusedNotText: setStatus(text("Only text can be searched"), true); return;
    case Case::searchRefusedBlocked: setStatus(text("A blocked entry keeps no text to search"), true); return;
    case Case::quickLook: {
      if (!providers_.preview) return;
      // Taken before the request goes out. Visibility alone would not do: a panel closed and
      // opened again meanwhile is visible, but its count differs from the one kept here, so the
      // answer is dropped.
      const std::int64_t opening = dismissals_;
      providers_.preview(id, [this, alive, opening](ClipboardService::Preview preview) {
        // A preview that comes after the panel closed has nothing to lie over.
        if (alive.expired() || dismissals_ != opening) return;
        showPreview(preview);
      });
      return;
    }
    case Case::showHelp: showHelp(); return;
    case Case::transform:
    case Case::merge:
    case Case::inspect:
    case Case::compare:
    case Case::pasteSnippet:
    case Case::makeSnippet:
    case Case::search:
      // The effect is passed on whole, and the panel stays open here: closing it or raising a card
      // is left to the tool.
      if (providers_.toolEffect) providers_.toolEffect(effect);
      return;
  }
}

// MARK: Cards

SurfaceStyle ClipboardPanelController::cardStyle() const {
  const bool contrast = traits_ != nullptr && traits_->increaseContrast();
  return SurfaceStyle{1.0, contrast ? 2.0 : 1.0, contrast};
}

// The one place that sets `openOverlay_`, so the card on screen and the recorded kind change
// together; before the window is built neither does. A card raised over another replaces it
// without going through `hideHelp`, so the worker's running work is not cancelled.
void ClipboardPanelController::raise(const PanelOverlay& overlay, OpenOverlay kind) {
  if (!view_.isBuilt()) return;
  view_.showOverlay(overlay);
  openOverlay_ = std::move(kind);
}

// Closes a card of any kind, despite its name. With no card open it returns early and leaves the
// worker alone.
void ClipboardPanelController::hideHelp() {
  if (!openOverlay_) return;
  view_.hideOverlay();
  openOverlay_.reset();
  // The card's work is of no use once the card is gone.
  worker_.cancelAll();
}

void ClipboardPanelController::showHelp() {
  // An open card is never replaced by the help, so a tool's result is not lost to a stray help
  // key.
  if (openOverlay_ || !view_.isBuilt()) return;
  PanelOverlay card;
  card.title = text("Panel keys");
  card.hint = text("Esc — close");
  card.body = PanelOverlay::Body::rows;
  for (const auto& shortcut : PanelHelp::rows()) card.rows.push_back({shortcut.keys, shortcut.title});
  card.style = cardStyle();
  raise(card, {OpenOverlay::Kind::help, {}});
  announce(text("Keyboard help. Escape to close"));
}

void ClipboardPanelController::showPreview(const ClipboardService::Preview& preview) {
  // Does nothing over an open card. A caller that wants the preview in its place calls `hideHelp`
  // first, as `presentPreview` does; the quick look does not, so its answer is dropped when
  // another card opened in the meantime.
  if (openOverlay_ || !view_.isBuilt()) return;
  PanelOverlay card;
  card.title = text("Preview");
  card.hint = text("Esc — close");
  card.style = cardStyle();
  using Case = ClipboardService::Preview::Case;
  switch (preview.kind) {
    case Case::text:
      card.body = PanelOverlay::Body::text;
      card.text = preview.text;
      break;
    case Case::image:
      // The window shows the text instead when the data makes no image.
      card.body = PanelOverlay::Body::image;
      card.image = preview.data;
      card.text = text("content unavailable");
      break;
    case Case::other:
      card.body = PanelOverlay::Body::label;
      // The size is given in plain bytes without scaling: a text of "archive" with 2048 bytes
      // reads "archive · 2048 B". The cast matches the argument to `%lld`.
      card.text = l10n::localizedFormat(textDomain, "%@ · %lld B",
                                        {preview.text, static_cast<long long>(preview.byteCount)});
      break;
    case Case::unavailable:
      card.body = PanelOverlay::Body::label;
      card.text = text("content unavailable");
      break;
  }
  raise(card, {OpenOverlay::Kind::preview, {}});
  announce(text("Preview. Escape to close"));
}

void ClipboardPanelController::presentPreview(const std::string& itemID, std::function<void()> then) {
  // An item that is not among the loaded rows leaves the selection as it was, and its preview is
  // still read.
  if (model_.select(itemID)) refreshSelection();
  if (!providers_.preview) return;
  const std::int64_t opening = dismissals_;
  // `then` runs only when the answer arrives during the same opening; a dropped answer or an
  // absent provider leaves it uncalled.
  providers_.preview(itemID, guarded([this, opening, then = std::move(then)](ClipboardService::Preview preview) {
                       if (dismissals_ != opening) return;
                       // Needed because `showPreview` refuses to replace a card. It also cancels
                       // the work of the card that goes.
                       hideHelp();
                       showPreview(preview);
                       if (then) then();
                     }));
}

void ClipboardPanelController::showFullPreview(const std::string& itemID) {
  if (!isVisible()) {
    // The preview waits for the first rows, so that the item can be selected among them.
    // `presentPreview` then reads `dismissals_` after the opening and not before it.
    show(guarded([this, itemID] { presentPreview(itemID); }));
    return;
  }
  // Posted, so the preview is asked for from the main loop and not inside the caller's own
  // handler.
  loop_.post(guarded([this, itemID] { presentPreview(itemID); }));
}

}  // namespace morvelt::app
