// Undo of the last correction (its guard's cases, what it teaches, the third undo), the
// never-correct chord and rows, and the rule they leave in the rules database.

#include <gtest/gtest.h>

#include <algorithm>

#include "CorrectionsDesktop.h"

namespace morvelt::app::correctiontest {
namespace {

using layout::ExceptionRow;

// Corrects a word typed in the English layout before the caret with the correct chord.
void correctLastWord(CorrectionsDesktop& d, const std::string& typed = "ghbdsn",
                     const std::string& corrected = "привіт") {
  d.setText(typed + " ");
  ASSERT_TRUE(d.press(HotkeyID::correct));
  ASSERT_EQ(d.text(), corrected + " ");
}

std::size_t hardSkips(const std::vector<ExceptionRow>& rows, const std::string& scope) {
  return static_cast<std::size_t>(std::ranges::count_if(
      rows, [&](const ExceptionRow& r) { return r.kind == ExceptionRow::Kind::hardSkip && r.scope == scope; }));
}

TEST(Undo, TheGuardKeepsTheTextSafe) {
  struct Case {
    const char* name;
    std::function<void(CorrectionsDesktop&)> meanwhile;
    std::string status;
    std::string text;  // the field afterwards
  };
  const Case cases[] = {
      {"right after", {}, "undone · remembered · rule in the menu", "ghbdsn "},
      {"after another application came forward", [](CorrectionsDesktop& d) { d.switchTo("org.example.Other", 901); },
       "a different application — the undo was not applied", "привіт "},
      {"after one more letter", [](CorrectionsDesktop& d) { d.setText("привіт x"); },
       "the text changed — the undo was not applied", "привіт x"},
      {"blind, within the window",
       [](CorrectionsDesktop& d) {
         d.accessibility.errors[InMemoryAccessibilityReader::Request::stringForRange] = AXError::cannotComplete;
         d.run(5000);
       },
       "undone · remembered · rule in the menu", "ghbdsn "},
      {"blind, too late",
       [](CorrectionsDesktop& d) {
         d.accessibility.errors[InMemoryAccessibilityReader::Request::stringForRange] = AXError::cannotComplete;
         d.run(20'000);
       },
       "cannot verify the text — undo works only immediately", "привіт "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CorrectionsDesktop d;
    d.launch();
    correctLastWord(d);
    if (c.meanwhile) c.meanwhile(d);
    d.app->revertLast();
    EXPECT_EQ(d.app->lastResult(), c.status);
    EXPECT_EQ(d.text(), c.text);
    // Whatever came of it, the correction is no longer pending.
    EXPECT_FALSE(d.app->pending());
    d.app->revertLast();
    EXPECT_EQ(d.app->lastResult(), "nothing to undo");
  }
}

TEST(Undo, AForcedConversionIsUndoneWithoutARule) {
  CorrectionsDesktop d;
  d.launch();
  d.setText("ghbdsn ntrcn");
  ASSERT_TRUE(d.press(HotkeyID::convertAll));
  ASSERT_TRUE(d.press(HotkeyID::undoCorrection));
  EXPECT_EQ(d.text(), "ghbdsn ntrcn");
  EXPECT_EQ(d.app->lastResult(), "undone");
  EXPECT_FALSE(d.app->rejectedRule());
}

TEST(Undo, TheThirdUndoOffersNeverCorrectAndTheChordWritesTheRule) {
  CorrectionsDesktop d;
  d.launch();
  for (int i = 0; i < 3; ++i) {
    correctLastWord(d);
    ASSERT_TRUE(d.press(HotkeyID::undoCorrection));
    ASSERT_EQ(d.text(), "ghbdsn ");
  }
  EXPECT_EQ(d.app->lastResult(), "undone a third time · rule in the menu");
  EXPECT_TRUE(findRow(d.views.status.menu, "Undone three times. Never correct “ghbdsn” again…"));
  EXPECT_TRUE(findRow(d.views.status.menu, "    …everywhere"));
  // A note at the caret arms the never-correct chord for the word.
  EXPECT_EQ(d.plateTitle(), "привіт → ghbdsn");
  EXPECT_EQ(d.plateChords(), "Ctrl+Alt+E — never correct this word");
  ASSERT_TRUE(d.press(HotkeyID::neverCorrectWord));
  EXPECT_EQ(d.app->lastResult(), "«ghbdsn» — never correct here");
  EXPECT_FALSE(d.views.hud.visible);
  EXPECT_FALSE(findRow(d.views.status.menu, "    …everywhere"));
  // The chord belongs to the front application again.
  EXPECT_FALSE(d.press(HotkeyID::neverCorrectWord));

  // The rule holds in the editor and is in the rules database.
  d.setText("ghbdsn ");
  ASSERT_TRUE(d.press(HotkeyID::correct));
  EXPECT_EQ(d.app->lastResult(), "not correcting — your rule");
  EXPECT_EQ(d.text(), "ghbdsn ");
  d.app->applicationWillTerminate();
  EXPECT_EQ(hardSkips(d.shell.storedRules(), editorID), 1u);
}

TEST(Undo, TheNeverCorrectChordIsLiveOnlyWhileItsPlateShows) {
  CorrectionsDesktop d;
  d.launch();
  correctLastWord(d);
  EXPECT_EQ(d.plateChords(), "Ctrl+Alt+Z — undo   ·   Ctrl+Alt+E — never correct this word");
  ASSERT_TRUE(d.press(HotkeyID::neverCorrectWord));
  EXPECT_EQ(d.app->lastResult(), "«ghbdsn» — never correct here");
  EXPECT_EQ(hardSkips(d.app->exceptions()->rows(), editorID), 1u);

  // Once the plate has gone (its dwell is 2.5 s) the chord is not held.
  correctLastWord(d, "ntrcn", "текст");
  d.run(3000);
  EXPECT_FALSE(d.press(HotkeyID::neverCorrectWord));
  // Another application coming forward ends it too.
  correctLastWord(d, "ckjdj", "слово");
  d.switchTo("org.example.Other", 901);
  EXPECT_FALSE(d.press(HotkeyID::neverCorrectWord));
}

TEST(Undo, TheMenuRowsWriteTheRuleHereOrEverywhere) {
  CorrectionsDesktop d;
  d.launch();
  correctLastWord(d);
  ASSERT_TRUE(d.press(HotkeyID::undoCorrection));
  EXPECT_EQ(d.app->lastResult(), "undone · remembered · rule in the menu");
  ASSERT_TRUE(d.views.status.choose("    …everywhere"));
  EXPECT_EQ(d.app->lastResult(), "«ghbdsn» — never correct anywhere");
  EXPECT_EQ(hardSkips(d.app->exceptions()->rows(), ""), 1u);
  EXPECT_FALSE(findRow(d.views.status.menu, "    …everywhere"));
}

}  // namespace
}  // namespace morvelt::app::correctiontest
