// The global chords of the running application: what each registration number runs, which wait
// for their keys, the user's keys held while they type, the menu's correction rows, and the
// chords that did not register.

#include <gtest/gtest.h>

#include "CorrectionsDesktop.h"

namespace morvelt::app::correctiontest {
namespace {

// Calls hotKeyFired with the raw number instead of pressing a chord, so numbers that no chord is
// registered under can be tried as well. Each row gets its own desktop, or a status left by one
// row could pass for the next one's.
TEST(HotkeyActions, EachNumberRunsItsAction) {
  struct Case {
    std::uint32_t carbonID;
    const char* name;
    std::string status;  // the status line afterwards
    bool menuShown;
  };
  // The status launching leaves; a row that expects it says that the action reported nothing.
  const std::string ready = "ready · 3 languages · 3 layouts";
  const Case cases[] = {
      {1, "correct", "nothing is selected", false},
      {2, "undo", "nothing to undo", false},
      {3, "clipboard panel, with clipboard history off", ready, false},
      {4, "never correct, with no offer", ready, false},
      {5, "transform", "nothing is selected", false},
      {6, "convert", "nothing here to convert", false},
      {7, "paste next", "the clipboard is not working", false},
      {0, "nothing", ready, false},
      {8, "nothing", ready, false},
      {9, "nothing", ready, false},
      {0xFFFF, "the probe's number", ready, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CorrectionsDesktop d;
    d.launch();
    d.setText("");
    // The field is not empty, but the caret stands at 1, just after the line break, with no word
    // on its line to correct or convert.
    d.accessibility.elements.at("field").text = "\n";
    d.select(1, 0);
    d.app->hotKeyFired(c.carbonID);
    d.run(100);
    EXPECT_EQ(d.app->lastResult(), c.status);
    EXPECT_EQ(!d.views.menu.shown.empty(), c.menuShown);
  }
}

TEST(HotkeyActions, TheStartUpChordsFollowTheModulesAndTheUsersChoice) {
  CorrectionsDesktop d;
  // Both settings are written before launch(), which registers the chords from them.
  d.shell.settings->set("1", Settings::Key::modules);
  // 4352 is 4096 + 256, Control and Command together, as the binding compared below spells out.
  d.shell.settings->set(R"({"correct":{"keyCode":37,"carbonModifiers":4352}})", Settings::Key::hotkeys);
  auto app = d.launch();
  const auto live = app->hotkeyCenter()->bindings();
  EXPECT_EQ(live.size(), 4u) << "correct, convert, transform, undo";
  EXPECT_FALSE(live.contains(HotkeyID::clipboardPanel));
  EXPECT_FALSE(live.contains(HotkeyID::neverCorrectWord)) << "armed only by its offers";
  EXPECT_EQ(live.at(HotkeyID::correct), HotkeyBinding(37, HotkeyBinding::control | HotkeyBinding::command));
  // The menu shows the live chords.
  const MenuRow* row = findRow(d.views.status.menu, "Correct the selection");
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->chord);
  EXPECT_EQ(row->chord->globalDisplay(), "Ctrl+Super+L");
  EXPECT_TRUE(app->hotkeyFailures().empty());
}

// A chord whose modifiers are still down waits for them to come up, and a second one pressed
// meanwhile is dropped, not queued.
TEST(HotkeyActions, ATransformChordWhileAnotherWaitsIsIgnored) {
  CorrectionsDesktop d;
  d.launch();
  d.setText("aGVsbG8=");
  d.select(0, 8);
  d.modifiers.set(ModifierState::control);
  ASSERT_TRUE(d.press(HotkeyID::correct));
  // True only says that the registrar fired; the application still ignores the chord.
  ASSERT_TRUE(d.press(HotkeyID::transform));
  EXPECT_TRUE(d.views.menu.shown.empty());
  d.modifiers.set(0);
  d.run(100);
  ASSERT_TRUE(d.press(HotkeyID::transform));
  // Exactly one: had the ignored press been kept, it would have opened a menu of its own once
  // Control came up.
  EXPECT_EQ(d.views.menu.shown.size(), 1u);
}

TEST(HotkeyActions, TheMenuRowsRunTheirActionsAfterTheMenuCloses) {
  CorrectionsDesktop d;
  d.launch();
  d.setText("ghbdsn ");
  ASSERT_TRUE(d.views.status.choose("Correct the selection"));
  EXPECT_EQ(d.text(), "ghbdsn ") << "not while the menu's own handler runs";
  d.run(100);
  EXPECT_EQ(d.text(), "привіт ");
  ASSERT_TRUE(d.views.status.choose("Undo the correction"));
  d.run(100);
  EXPECT_EQ(d.text(), "ghbdsn ");
}

// Each row runs an action with a tap that can hold keys, and lets the user's typing land at the
// release. The text, the number of holds and the count of posted keys together show that the two
// typings never mixed.
TEST(HotkeyActions, TheActionsThatTypeHoldTheUsersKeysUntilTheyAreDone) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(CorrectionsDesktop&)> act;
    std::string typedMeanwhile;  // what the user types while the keys are held
    std::size_t holds;
    std::string expected;
  };
  // The ASSERT sits in a lambda returning void, as it needs; when it fails it leaves only that
  // lambda, and the row's checks still run.
  const auto chord = [](HotkeyID id) { return [id](CorrectionsDesktop& d) { ASSERT_TRUE(d.press(id)); }; };
  const Case cases[] = {
      {"the last word", "ok ghbdsn", chord(HotkeyID::correct), " next", 1, "ok привіт next"},
      {"the line, converted", "ghbdsn ntrcn", chord(HotkeyID::convertAll), " next", 1, "привіт текст next"},
      {"nothing before the caret", "", chord(HotkeyID::correct), "next", 1, "next"},
      {"the correction undone", "ghbdsn",
       [](CorrectionsDesktop& d) {
         ASSERT_TRUE(d.press(HotkeyID::correct));
         ASSERT_EQ(d.text(), "привіт");
         // Correcting and undoing take one hold each, hence 2. Nothing is typed meanwhile in this
         // row, because the release hook runs after both, and text added after the first would
         // change what the undo finds.
         ASSERT_TRUE(d.press(HotkeyID::undoCorrection));
       },
       "", 2, "ghbdsn"},
      {"a chord held past its wait", "ghbdsn",
       [](CorrectionsDesktop& d) {
         // Control is never let go, so the correction gives up after its wait: the word stays as
         // typed, and the held keys must still be released.
         d.modifiers.set(ModifierState::control);
         ASSERT_TRUE(d.press(HotkeyID::correct));
         d.run(2100);
       },
       " next", 1, "ghbdsn next"},
      {"the menu's row", "ghbdsn",
       [](CorrectionsDesktop& d) {
         ASSERT_TRUE(d.views.status.choose("Correct the selection"));
         d.run(100);
       },
       " next", 1, "привіт next"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CorrectionsDesktop d;
    d.tap->holdsKeys = true;
    d.launch();
    d.setText(c.text);
    // The keys typed while the program's keys go in wait for the release and land after them.
    std::size_t typedAtRelease = 0;
    // Stands for the tap giving the held keys back. The count of posted events is taken first, so
    // that the check at the end can tell whether any key of the program's came after them.
    d.tap->onHoldReleased = [&] {
      typedAtRelease = d.typed();
      if (!c.typedMeanwhile.empty()) d.accessibility.typeIntoFocused(c.typedMeanwhile);
    };
    c.act(d);
    // Gives late work a chance to run, so a key posted after the release would be caught.
    d.run(100);
    EXPECT_EQ(d.text(), c.expected);
    EXPECT_EQ(d.tap->holds.size(), c.holds);
    EXPECT_FALSE(d.tap->holding()) << "every hold is let go";
    EXPECT_EQ(d.typed(), typedAtRelease) << "nothing typed after the user's keys went";
  }
}

TEST(HotkeyActions, BehindAnInputMethodTheHoldIsToldHowFarTheActionsTypingMovedTheCaret) {
  // The keys held go back at the pace of the field's answers to them, told from its late
  // answers to the program's typing by a caret past where that typing took it.
  CorrectionsDesktop d;
  d.inputMethod = true;
  d.tap->holdsKeys = true;
  d.launch();
  d.setText("ok ghbdsn");
  ASSERT_TRUE(d.press(HotkeyID::correct));
  d.run(100);
  EXPECT_EQ(d.text(), "ok привіт");
  ASSERT_EQ(d.tap->holds.size(), 1u);
  // The caret's place in UTF-16 units after the typing: "ok " is 3 and "привіт" 6, which makes 9.
  EXPECT_EQ(d.tap->holds[0]->typedTo(), std::optional<std::int64_t>(9));
}

}  // namespace
}  // namespace morvelt::app::correctiontest
