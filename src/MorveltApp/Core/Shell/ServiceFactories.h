#pragma once
// The services that start-up makes through a factory: each step of the launch that builds one
// of them calls its factory here, and a step whose factory is empty does nothing. The
// features that bring these services (the clipboard service, the text applier over the
// desktop, the first-run window, the paste queue) fill their factory when they are wired in.
// The global hot keys come from the desktop's chord registrar (AppEnvironment::corrections).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "KeyTapCore/TextApplier.h"
#include "LayoutCore/LexiconOracle.h"
#include "MorveltApp/Core/Shell/ClipboardControl.h"
// The history panel.
#include "MorveltApp/Core/History/HistoryPanel.h"

namespace morvelt::app {

class AppDelegate;

struct ServiceFactories {
  // The clipboard service, made at launch when the clipboard module is on; the application
  // starts it and stops it at shutdown.
  std::function<std::shared_ptr<ClipboardControl>(AppDelegate&)> clipboard;
  // The text applier over the desktop, given the user key-down count to watch; nothing when
  // the desktop refuses the event source it needs (the correction actions then refuse).
  std::function<std::unique_ptr<keytap::TextApplier>(std::function<std::uint64_t()> userKeyDowns)> textApplier;
  // Shows the first-run window; called only when onboarding was never completed and no
  // earlier settings exist.
  std::function<void(AppDelegate&)> onboarding;
  // Builds the spell-checker lexicon; called once, off the main thread. Empty: the system's
  // Hunspell dictionaries.
  std::function<std::shared_ptr<const layout::LexiconOracle>()> spellLexicon;

  // MARK: The history panel
  // The history panel over the running clipboard service, made on first use and kept.
  std::function<std::unique_ptr<HistoryPanel>(AppDelegate&)> historyPanel;
};

}  // namespace morvelt::app
