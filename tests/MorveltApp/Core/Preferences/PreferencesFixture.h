#pragma once
// Everything the settings window's controller is given, held in memory: the settings, the
// login item, the exception index, two tiny layouts, the libraries' lists (with saves that
// accept or refuse as a test says) and a record of every closure call.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LayoutCore/ExceptionIndex.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/LayoutSource.h"
#include "MorveltApp/Core/Login/InMemoryLoginItem.h"
#include "MorveltApp/Core/Preferences/InMemoryChordRegistrar.h"
#include "MorveltApp/Core/Preferences/PreferencesWindowController.h"
#include "MorveltApp/Core/Settings/InMemorySettings.h"
#include "MorveltApp/Core/Settings/Settings.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "support/TinyLayout.h"

namespace morvelt::app::testing {

struct PreferencesWorld {
  explicit PreferencesWorld(std::shared_ptr<SettingsStore> settingsStore = std::make_shared<InMemorySettings>())
      : store(std::move(settingsStore)),
        settings(store, layout::AggressivenessLevel::balanced(), Settings::standardRetentionCeiling()) {
    layouts = {morvelt::testing::tinyTable(std::string(layout::InputSourceID::us), {{0, "a"}, {1, "s"}}),
               morvelt::testing::tinyTable(std::string(layout::InputSourceID::ukrainianModern), {{0, "ф"}, {1, "і"}})};
    installed = {{std::string(layout::InputSourceID::us), "English (US)", {}, true, true},
                 {std::string(layout::InputSourceID::ukrainianModern), "Ukrainian (WinKeys)", {}, false, true},
                 {"xkb:de", "German", {}, true, true},
                 {"xkb:fr", "French", {}, true, false}};
  }

  PreferencesWindowController::Services services() {
    return {
        settings,
        [this]() -> ChordRegistrar* { return hotkeysRegistered ? &registrar : nullptr; },
        login,
        exceptions,
        [this] { return layouts; },
        [this] { return installed; },
        [this] { return chains; },
        [this] { ++saveRulesCalls; },
        [this](std::vector<transform::TransformChain> list) {
          if (transformOutcome.kind == LibrarySaveOutcome::Kind::accepted) chains = std::move(list);
          ++saveTransformsCalls;
          return transformOutcome;
        },
        [this] { return snippets; },
        [this](std::vector<transform::Snippet> list) {
          ++saveSnippetsCalls;
          if (snippetOutcome.kind == LibrarySaveOutcome::Kind::accepted) snippets = std::move(list);
          return snippetOutcome;
        },
        [this](const clip::RetentionPolicy& policy) { applied.push_back(policy); },
        [this](ClipboardPane::UsageAnswer answer) {
          ++usageAsks;
          if (holdUsage) {
            heldUsage = std::move(answer);
          } else {
            answer(usage);
          }
        },
        [this] { ++changes; },
        [this] { return historyKeyMissing; },
        [this] { ++newHistoryRequests; },
        [this] { return lastSetAside; },
    };
  }

  std::unique_ptr<PreferencesWindowController> controller() {
    auto made = std::make_unique<PreferencesWindowController>(services());
    made->snippetSchedule = [this](std::chrono::milliseconds delay, std::function<void()> task) {
      return loop.after(delay, std::move(task));
    };
    made->announce = [this](const std::string& text) { spoken.push_back(text); };
    return made;
  }

  std::shared_ptr<SettingsStore> store;
  Settings settings;
  InMemoryLoginItem login;
  layout::ExceptionIndex exceptions;
  InMemoryChordRegistrar registrar;
  bool hotkeysRegistered = true;
  std::vector<layout::LayoutTable> layouts;
  std::vector<layout::InstalledLayout> installed;
  std::vector<transform::TransformChain> chains;
  std::vector<transform::Snippet> snippets;
  LibrarySaveOutcome transformOutcome = LibrarySaveOutcome::accepted();
  LibrarySaveOutcome snippetOutcome = LibrarySaveOutcome::accepted();
  std::optional<ClipboardUsage> usage;
  // The measures asked for; with `holdUsage` the answer waits in `heldUsage` until a test gives it.
  int usageAsks = 0;
  bool holdUsage = false;
  ClipboardPane::UsageAnswer heldUsage;
  std::vector<clip::RetentionPolicy> applied;
  // The keyring lost the history's key; "Start a new history…" was chosen.
  bool historyKeyMissing = false;
  int newHistoryRequests = 0;
  std::optional<std::string> lastSetAside;
  std::vector<std::string> spoken;
  InMemoryMainLoop loop;
  int changes = 0;
  int saveRulesCalls = 0;
  int saveTransformsCalls = 0;
  int saveSnippetsCalls = 0;
};

}  // namespace morvelt::app::testing
