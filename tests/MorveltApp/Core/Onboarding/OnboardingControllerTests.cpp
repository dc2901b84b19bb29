// The first-run window's controller: its pages, the texts each shows for the chosen modules, the
// demonstration's result line, and what closing the window stores and reports.

#include <gtest/gtest.h>

#include "MorveltApp/Core/Onboarding/OnboardingWindowController.h"
#include "MorveltApp/Core/Preferences/InMemoryChordRegistrar.h"
#include "MorveltApp/Core/Settings/InMemorySettings.h"

namespace morvelt::app {
namespace {

using Step = Onboarding::Step;
using Tone = OnboardingWindowController::DemoLine::Tone;

class View final : public OnboardingView {
 public:
  explicit View(OnboardingWindowController& controller, int& renders) : controller_(controller), renders_(renders) {}
  void render() override { ++renders_; }
  void present() override {}
  void close() override { controller_.windowWillClose(); }
  void dispose() override { delete this; }

 private:
  OnboardingWindowController& controller_;
  int& renders_;
};

struct Fixture {
  Fixture() {
    controller.makeView = [this](OnboardingWindowController& made) {
      return std::unique_ptr<OnboardingView>(new View(made, renders));
    };
    controller.onClosed = [this] { ++closed; };
  }
  std::shared_ptr<InMemorySettings> store = std::make_shared<InMemorySettings>();
  Settings settings{store, layout::AggressivenessLevel::balanced(), Settings::standardRetentionCeiling()};
  InMemoryChordRegistrar registrar;
  int changes = 0;
  int closed = 0;
  int renders = 0;
  OnboardingWindowController controller{{settings,
                                         [](const std::string& typed) -> std::optional<std::string> {
                                           if (typed == "loading") return std::nullopt;
                                           if (typed == "ghbdsn") return std::string("привіт");
                                           return typed;
                                         },
                                         [this] { return &registrar; },
                                         {},
                                         [this] { ++changes; }}};
};

std::vector<std::string_view> raw(const std::vector<HotkeyID>& ids) {
  std::vector<std::string_view> out;
  for (const auto id : ids) out.push_back(id.rawValue());
  return out;
}

TEST(OnboardingWindowController, WalksTheFourPagesAndClosesOnDone) {
  Fixture f;
  f.controller.show();
  ASSERT_NE(f.controller.window(), nullptr);
  EXPECT_EQ(f.controller.step(), Step::welcomeAndModules);
  EXPECT_FALSE(f.controller.showsBack());
  EXPECT_EQ(f.controller.stepLine(), "step 1 of 4");
  EXPECT_EQ(f.controller.heading().title, "Morvelt");
  EXPECT_EQ(f.controller.forwardTitle(), "Next");
  f.controller.retreat();
  EXPECT_EQ(f.controller.step(), Step::welcomeAndModules);
  for (const auto expected : {Step::liveDemo, Step::hotkeys, Step::done}) {
    f.controller.advance();
    EXPECT_EQ(f.controller.step(), expected);
    EXPECT_TRUE(f.controller.showsBack());
  }
  EXPECT_EQ(f.controller.stepLine(), "step 4 of 4");
  EXPECT_EQ(f.controller.forwardTitle(), "Done");
  EXPECT_EQ(f.renders, 4);
  f.controller.retreat();
  EXPECT_EQ(f.controller.step(), Step::hotkeys);
  f.controller.advance();
  // Done closes the window: the first run is completed, the change reported, then the close.
  f.controller.advance();
  EXPECT_EQ(f.controller.window(), nullptr);
  EXPECT_TRUE(f.settings.onboardingCompleted());
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.closed, 1);
}

TEST(OnboardingWindowController, ClosingOnTheFirstPageCompletesTheFirstRunWithBothModules) {
  Fixture f;
  f.controller.show();
  EXPECT_EQ(f.controller.modules(), ModuleChoice::both);
  f.controller.window()->close();
  EXPECT_TRUE(f.settings.onboardingCompleted());
  EXPECT_EQ(f.closed, 1);
  EXPECT_EQ(f.store->data(Settings::Key::onboarding), "true");
}

TEST(OnboardingWindowController, TheChosenModulesDecideTheShortcutsAndTheClosingNotes) {
  struct Row {
    ModuleChoice choice;
    std::vector<std::string_view> shortcuts;
    std::size_t notes;
    const char* firstNote;
  };
  const Row rows[] = {
      {ModuleChoice::both,
       {"clipboardPanel", "convertAll", "correct", "pasteNext", "transform", "undoCorrection"},
       3,
       "• Corrections read"},
      {ModuleChoice::layout, {"convertAll", "correct", "transform", "undoCorrection"}, 2, "• Corrections read"},
      {ModuleChoice::clipboard, {"clipboardPanel", "pasteNext", "transform"}, 2, "• Clipboard history works"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.choice.rawValue);
    Fixture f;
    f.controller.pickModules(row.choice);
    // Stored at once, as its bare raw value.
    EXPECT_EQ(f.store->data(Settings::Key::modules), std::to_string(row.choice.rawValue));
    EXPECT_EQ(f.changes, 1);
    EXPECT_EQ(raw(f.controller.shortcutActions()), row.shortcuts);
    const auto notes = f.controller.closingNotes();
    ASSERT_EQ(notes.size(), row.notes);
    EXPECT_TRUE(notes.front().starts_with(row.firstNote)) << notes.front();
    EXPECT_EQ(notes.back(), "• No permissions are asked for now — only when one is genuinely needed.");
  }
  // The options in their order, with the demonstration pair.
  const auto options = OnboardingWindowController::moduleOptions();
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[0].choice, ModuleChoice::both);
  EXPECT_EQ(options[1].description, "Correction only: ghbdsn → привіт");
  EXPECT_EQ(options[2].title, "Clipboard");
}

TEST(OnboardingWindowController, TheDemonstrationLine) {
  Fixture f;
  const OnboardingWindowController::DemoLine expected[] = {
      {" ", Tone::unchanged},
      {"the engine is still loading…", Tone::secondary},
      {"— nothing to change yet", Tone::secondary},
      {"привіт", Tone::primary},
  };
  const std::string typed[] = {"", "loading", "hello", "ghbdsn"};
  for (std::size_t i = 0; i < std::size(typed); ++i) EXPECT_EQ(f.controller.demo(typed[i]), expected[i]) << typed[i];
}

TEST(OnboardingWindowController, ARecordedShortcutIsStoredAndRegisteredAtOnce) {
  Fixture f;
  const HotkeyBinding chord{40, HotkeyBinding::control | HotkeyBinding::option | HotkeyBinding::shift};
  f.controller.shortcuts().record(chord, HotkeyID::correct);
  EXPECT_EQ(f.settings.binding(HotkeyID::correct), chord);
  EXPECT_EQ(f.registrar.registered().at(HotkeyID::correct), chord);
  EXPECT_EQ(f.changes, 1);
  // The default chord removes the user's one and registers the default.
  f.controller.shortcuts().record(HotkeyID::correct.defaultBinding(), HotkeyID::correct);
  EXPECT_TRUE(f.settings.hotkeyOverrides().empty());
  EXPECT_EQ(f.registrar.registered().at(HotkeyID::correct), HotkeyID::correct.defaultBinding());
}

}  // namespace
}  // namespace morvelt::app
