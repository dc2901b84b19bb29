// The correct and convert chords: the selection, the last word before the caret, the line up to
// the caret, and every refusal on the way, with what the user is shown.

#include <gtest/gtest.h>

#include "CorrectionsDesktop.h"

namespace morvelt::app::correctiontest {
namespace {

// Drives the correct and convert chords through a simulated desktop and checks what reaches the
// field, the status line, the plate and the pending correction. Tests put text in the field, may
// select part of it or change the desktop's state, and only then press the chord, since the
// outcome depends on what the field holds at that point. A true result from a press means that the
// chord was taken, not that anything was typed: refusals return true as well.
class SelectionActions : public ::testing::Test {
 protected:
  void SetUp() override { d.launch(); }
  CorrectionsDesktop d;
};

TEST_F(SelectionActions, TheSelectionIsCorrectedAndShownWithItsChords) {
  d.setText("ghbdsn");
  d.select(0, 6);
  ASSERT_TRUE(d.press(HotkeyID::correct));
  EXPECT_EQ(d.text(), "привіт");
  EXPECT_EQ(d.app->lastResult(), "corrected 1 word · Ctrl+Alt+Z to undo");
  EXPECT_EQ(d.plateTitle(), "ghbdsn → привіт");
  EXPECT_EQ(d.plateChords(), "Ctrl+Alt+Z — undo   ·   Ctrl+Alt+E — never correct this word");
  EXPECT_EQ(d.views.status.icon(), StatusSymbol::checkmark);
  // Stops the test here if nothing is pending, because the next line dereferences the result.
  ASSERT_TRUE(d.app->pending());
  EXPECT_FALSE(d.app->pending()->forced);
}

TEST_F(SelectionActions, ConvertForcesEveryWordOfTheSelection) {
  d.setText("ghbdsn ntrcn");
  // Twelve covers both words and the space between them: 6 + 1 + 5.
  d.select(0, 12);
  ASSERT_TRUE(d.press(HotkeyID::convertAll));
  EXPECT_EQ(d.text(), "привіт текст");
  EXPECT_EQ(d.app->lastResult(), "corrected 2 words · Ctrl+Alt+Z to undo");
  EXPECT_TRUE(d.app->pending()->forced);
  // A forced correction offers no never-correct chord.
  EXPECT_EQ(d.plateChords(), "Ctrl+Alt+Z — undo");
}

TEST_F(SelectionActions, WithNothingSelectedCorrectFixesTheLastWordAndConvertTheLine) {
  // Setting the text selects nothing and leaves the caret at the end, so the word is found behind
  // the trailing space and "ok" is left alone.
  d.setText("ok ghbdsn ");
  ASSERT_TRUE(d.press(HotkeyID::correct));
  EXPECT_EQ(d.text(), "ok привіт ");
  EXPECT_EQ(d.app->lastResult(), "corrected “привіт” · Ctrl+Alt+Z to undo");
  // Undo types back exactly what was there, the space included.
  EXPECT_EQ(d.app->pending()->original(), "ghbdsn ");
  EXPECT_EQ(d.app->pending()->corrected(), "привіт ");

  // The two leading spaces must survive the conversion and are not counted as a word.
  d.setText("  ghbdsn ntrcn");
  ASSERT_TRUE(d.press(HotkeyID::convertAll));
  EXPECT_EQ(d.text(), "  привіт текст");
  EXPECT_TRUE(d.app->pending()->toLineStart);
  EXPECT_EQ(d.app->lastResult(), "corrected 2 words · Ctrl+Alt+Z to undo");
}

// Not a fixture test: the cases change the front application, secure entry and accessibility, so
// each one builds its own desktop and cannot affect the next.
TEST(SelectionActionRefusals, SayWhyAndTypeNothing) {
  struct Case {
    const char* name;
    HotkeyID chord;
    std::function<void(CorrectionsDesktop&)> setUp;
    std::string status;
    bool plate;  // shown at the caret too
  };
  const Case cases[] = {
      {"no application in front", HotkeyID::correct, [](CorrectionsDesktop& d) { d.switchTo("", 0); },
       "no target application", false},
      {"an excluded application", HotkeyID::correct, [](CorrectionsDesktop& d) { d.switchTo("KeePassXC", 901); },
       "not correcting in KeePassXC", false},
      {"hints only", HotkeyID::convertAll, [](CorrectionsDesktop& d) { d.switchTo("xterm", 902); },
       "replacing the selection does not work in xterm — you can turn it on in the menu", false},
      {"password entry", HotkeyID::correct,
       [](CorrectionsDesktop& d) {
         // The same text and selection are corrected in the first test, so secure entry is the
         // only reason left for a refusal.
         d.setText("ghbdsn");
         d.select(0, 6);
         d.shell.secure.set(true);
       },
       "paused — password entry mode", false},
      {"no accessibility", HotkeyID::correct, [](CorrectionsDesktop& d) { d.accessibility.trusted = false; },
       "the accessibility bus is off — switch on assistive technologies", false},
      {"a word that looks right", HotkeyID::correct,
       [](CorrectionsDesktop& d) {
         d.setText("hello");
         d.select(0, 5);
       },
       "nothing to correct", false},
      {"the caret at the start", HotkeyID::correct, [](CorrectionsDesktop& d) { d.setText(""); },
       "nothing is selected, and Editor reports the cursor at the very start of the field", true},
      {"a line break before any word", HotkeyID::correct, [](CorrectionsDesktop& d) { d.setText("ghbdsn\n"); },
       "nothing is selected", false},
      {"a blank line", HotkeyID::convertAll, [](CorrectionsDesktop& d) { d.setText("   "); }, "nothing here to convert",
       false},
      {"a line over 500 characters", HotkeyID::convertAll,
       [](CorrectionsDesktop& d) { d.setText(std::string(600, 'f')); },
       "the line is too long — select what you need and press Ctrl+Alt+L", true},
      {"a line with an emoji", HotkeyID::convertAll, [](CorrectionsDesktop& d) { d.setText("ghbdsn 😀"); },
       "the line has emoji or composed characters — select the text and press Ctrl+Alt+L", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CorrectionsDesktop d;
    d.launch();
    c.setUp(d);
    // Read after the case's setup, which may itself replace the text.
    const auto before = d.text();
    ASSERT_TRUE(d.press(c.chord));
    EXPECT_EQ(d.app->lastResult(), c.status);
    // A case without a plate expects an empty title, so a plate shown by mistake fails too.
    EXPECT_EQ(d.plateTitle(), c.plate ? c.status : std::string());
    // Checked besides the text, which would look unchanged if the same characters were typed over
    // themselves.
    EXPECT_EQ(d.typed(), 0u);
    EXPECT_EQ(d.text(), before);
    EXPECT_FALSE(d.app->pending());
  }
}

TEST_F(SelectionActions, APasswordFieldIsNeverTypedInto) {
  d.shell.secure.set(true);
  // Two chords, each with and without a selection, make four presses; the single count after the
  // loop covers them all.
  for (const HotkeyID chord : {HotkeyID::correct, HotkeyID::convertAll}) {
    d.setText("ghbdsn ");
    ASSERT_TRUE(d.press(chord));
    d.setText("ghbdsn");
    d.select(0, 6);
    ASSERT_TRUE(d.press(chord));
  }
  EXPECT_EQ(d.typed(), 0u);
  // The text applier refuses on its own too, should the field turn secure between the checks.
  d.shell.secure.set(false);
  d.setText("ghbdsn ");
  // Secure entry is off when the chord is pressed and turns on just before the reader answers, so
  // a check made only at the start would let the typing through.
  d.accessibility.beforeAnswer = [&](InMemoryAccessibilityReader::Request) { d.shell.secure.set(true); };
  ASSERT_TRUE(d.press(HotkeyID::correct));
  EXPECT_EQ(d.typed(), 0u);
  EXPECT_EQ(d.text(), "ghbdsn ");
}

TEST_F(SelectionActions, ALineStoppedPartWayIsShownAtTheCaret) {
  std::string line;
  // Twelve times 7 characters is 84, well under the 500 limit, so the line is not refused for its
  // length.
  for (int i = 0; i < 12; ++i) line += "ghbdsn ";
  d.setText(line);
  // The user types while the line is being selected.
  std::size_t posted = 0;
  // The hook already installed is copied into the lambda before being replaced, and still runs
  // first for each event. Capturing it by reference would make the new hook call itself.
  d.poster.afterPost = [&, inner = d.poster.afterPost](const SyntheticKeyEvent& event) {
    inner(event);
    // Equality makes the counter move once, at the 30th event, while the line is still being
    // selected.
    if (++posted == 30) d.app->userKeyDowns()->bump();
  };
  ASSERT_TRUE(d.press(HotkeyID::convertAll));
  const std::string note = "interrupted — Morvelt typed nothing; part of the line may still be selected";
  EXPECT_EQ(d.app->lastResult(), note);
  EXPECT_EQ(d.plateTitle(), note);
  EXPECT_FALSE(d.app->pending());
}

TEST_F(SelectionActions, TheCorrectChordWaitsForItsKeysAndGivesUpAfterTwoSeconds) {
  d.setText("ghbdsn ");
  // The modifiers go down before the press, so the correction has to wait for their release.
  d.modifiers.set(ModifierState::control | ModifierState::option);
  ASSERT_TRUE(d.press(HotkeyID::correct));
  d.run(300);
  EXPECT_EQ(d.text(), "ghbdsn ") << "nothing typed while Ctrl+Alt are down";
  d.modifiers.set(0);
  d.run(10);
  EXPECT_EQ(d.text(), "ghbdsn ") << "a moment after the keys came up";
  // Releasing the keys is not enough: the settle time must pass as well, and with the 10 ms
  // already run it is now over.
  d.run(AppDelegate::chordSettle.count());
  EXPECT_EQ(d.text(), "привіт ");

  d.setText("ghbdsn ");
  d.modifiers.set(ModifierState::control);
  ASSERT_TRUE(d.press(HotkeyID::correct));
  // Control stays down throughout, and 2100 ms is just past the two-second limit, so the chord
  // gives up instead of typing late.
  d.run(2100);
  EXPECT_EQ(d.text(), "ghbdsn ");
  EXPECT_EQ(d.app->lastResult(), "let go of the keys and press again");
  EXPECT_EQ(d.plateTitle(), "let go of the keys and press again");
}

}  // namespace
}  // namespace morvelt::app::correctiontest
