// A word the live tap hands over: the decision ladder, applied over the word with its feedback,
// offered in the heads-up display for the correct chord, refused with a note where the user must
// know; and the live tap stopped when the layout module or every layout goes off.

#include <gtest/gtest.h>

#include "CorrectionsDesktop.h"
#include "MorveltApp/Core/Live/LiveInjection.h"

namespace morvelt::app::correctiontest {
namespace {

using keytap::AppPolicyBits;
using keytap::InjectionConfidence;
using Step = LiveInjection::Step;

TEST(LiveInjectionLadder, DecidesInItsOrder) {
  const auto& balanced = layout::AggressivenessLevel::balanced();
  const auto& cautious = layout::AggressivenessLevel::cautious();
  const AppPolicyBits known;
  const AppPolicyBits unknown = AppPolicyBits::unknownApp;
  const AppPolicyBits verified = AppPolicyBits::verifiedSelection;
  const AppPolicyBits offerOnly = AppPolicyBits::offerOnly;
  const AppPolicyBits autoApply = AppPolicyBits::autoApply;
  const AppPolicyBits hintOnly = AppPolicyBits::hintOnly;
  struct Case {
    const char* name;
    LiveInjection::Facts facts;
    Step step;
  };
  const auto facts = [](bool engine, bool vetoed, InjectionConfidence confidence, AppPolicyBits policy, bool force,
                        const layout::AggressivenessLevel& level, double margin,
                        std::optional<std::chrono::nanoseconds> shownAfter = std::nullopt) {
    return LiveInjection::Facts{engine, vetoed, confidence, policy, force, &level, margin, shownAfter};
  };
  const auto late = LiveInjection::shownBound + std::chrono::milliseconds(1);
  const Case cases[] = {
      {"no engine", facts(false, false, InjectionConfidence::high, known, true, balanced, 9), Step::refuseNoEngine},
      {"vetoed before the caret", facts(true, true, InjectionConfidence::high, known, true, balanced, 9),
       Step::refuseLexiconVeto},
      {"the caret cannot be trusted", facts(true, false, InjectionConfidence::abort, known, true, balanced, 9),
       Step::refuseConfidence},
      {"medium is not enough without a profile",
       facts(true, false, InjectionConfidence::medium, unknown, false, balanced, 9), Step::refuseConfidence},
      {"medium is enough with one", facts(true, false, InjectionConfidence::medium, known, false, balanced, 9),
       Step::apply},
      {"balanced applies a clear margin", facts(true, false, InjectionConfidence::high, unknown, false, balanced, 1.5),
       Step::apply},
      {"balanced offers a thin one", facts(true, false, InjectionConfidence::high, unknown, false, balanced, 1.4),
       Step::offer},
      {"cautious offers any", facts(true, false, InjectionConfidence::high, known, false, cautious, 9), Step::offer},
      {"an offer-only application never applies",
       facts(true, false, InjectionConfidence::high, offerOnly, false, balanced, 9), Step::offer},
      {"auto-apply takes the balanced margin at cautious",
       facts(true, false, InjectionConfidence::high, autoApply, false, cautious, 1.6), Step::apply},
      {"forced applies below every margin", facts(true, false, InjectionConfidence::high, known, true, cautious, 0.1),
       Step::apply},
      {"no offer on a medium caret", facts(true, false, InjectionConfidence::medium, known, false, cautious, 9),
       Step::refuseOffer},
      {"unless the selection is read back",
       facts(true, false, InjectionConfidence::medium, verified, false, cautious, 9), Step::offer},
      {"a terminal set to hints is offered a fresh word",
       facts(true, false, InjectionConfidence::medium, hintOnly, false, balanced, 9), Step::offer},
      {"and typed into when the chord takes the offer",
       facts(true, false, InjectionConfidence::medium, hintOnly, true, balanced, 9), Step::apply},
      {"but not a stale word", facts(true, false, InjectionConfidence::abort, hintOnly, false, balanced, 9),
       Step::refuseConfidence},
      {"a hint-only application without a profile is offered a word its caret shows",
       facts(true, false, InjectionConfidence::high, hintOnly | unknown, false, balanced, 9), Step::offer},
      {"and typed into when the chord takes it and the caret still shows it",
       facts(true, false, InjectionConfidence::high, hintOnly | unknown, true, balanced, 9), Step::apply},
      {"but not offered an unread word",
       facts(true, false, InjectionConfidence::medium, hintOnly | unknown, false, balanced, 9), Step::refuseConfidence},
      {"nor typed into by the chord once its caret is unread",
       facts(true, false, InjectionConfidence::medium, hintOnly | unknown, true, balanced, 9), Step::refuseConfidence},
      {"a word that would show past the bound is left as typed",
       facts(true, false, InjectionConfidence::high, known, false, balanced, 9, late), Step::refuseSlowField},
      {"one that shows at it is applied",
       facts(true, false, InjectionConfidence::high, known, false, balanced, 9, LiveInjection::shownBound),
       Step::apply},
      {"the chord's correction is applied however late",
       facts(true, false, InjectionConfidence::high, known, true, balanced, 9, late), Step::apply},
      {"an offer holds nobody", facts(true, false, InjectionConfidence::high, known, false, cautious, 9, late),
       Step::offer},
  };
  for (const Case& c : cases) EXPECT_EQ(LiveInjection::decide(c.facts), c.step) << c.name;

  // Before the caret is read, only a word that would be applied unasked is left for the bound.
  const struct {
    const char* name;
    LiveInjection::Facts facts;
    bool left;
  } beforeRead[] = {
      {"applied unasked, past the bound", facts(true, false, InjectionConfidence::abort, known, false, balanced, 9, late),
       true},
      {"at the bound", facts(true, false, InjectionConfidence::abort, known, false, balanced, 9, LiveInjection::shownBound),
       false},
      {"nothing measured", facts(true, false, InjectionConfidence::abort, known, false, balanced, 9), false},
      {"the chord's", facts(true, false, InjectionConfidence::abort, known, true, balanced, 9, late), false},
      {"an offer", facts(true, false, InjectionConfidence::abort, known, false, cautious, 9, late), false},
      {"a hint-only application", facts(true, false, InjectionConfidence::abort, hintOnly, false, balanced, 9, late),
       false},
      {"vetoed", facts(true, true, InjectionConfidence::abort, known, false, balanced, 9, late), false},
  };
  for (const auto& c : beforeRead) EXPECT_EQ(LiveInjection::slowBeforeRead(c.facts), c.left) << c.name;
}

// A terminal is hint-only and known, whatever its application's profile; switched off it stays
// off.
TEST(LiveInjectionLadder, ATerminalsPolicyIsHintOnly) {
  const std::pair<std::uint8_t, std::uint8_t> rows[] = {
      {0x00, 0x02}, {0x08, 0x02}, {0x0A, 0x02}, {0x48, 0x02}, {0x28, 0x02}, {0x80, 0x82}, {0x01, 0x01}, {0x09, 0x09},
  };
  for (const auto& [policy, terminal] : rows) {
    EXPECT_EQ(LiveInjection::asTerminal(AppPolicyBits(policy)).rawValue, terminal) << int(policy);
  }
}

class LiveInjection_ : public ::testing::Test {
 protected:
  void SetUp() override {
    d.shell.settings->set("true", Settings::Key::liveCorrectionOptIn);
    d.launch();
    ASSERT_TRUE(d.tap->context);
  }
  // The user typed `typed` and a space in the editor; the tap hands the word over.
  void typeAndHandOver(const std::string& typed, const std::string& corrected, double margin) {
    d.tap->context->wordStarted();
    d.setText(typed + " ");
    d.tap->context->inject(CorrectionsDesktop::live(typed, corrected, margin), shelltest::kUS, editorPID,
                           std::chrono::milliseconds(400), d.app->profiles().policy(std::string(editorID)));
  }

  CorrectionsDesktop d;
};

TEST_F(LiveInjection_, AClearWordIsReplacedAndToldInTheMenuAloneWhileAChordCorrectionShowsAtTheCaret) {
  d.screenReader.set(true);
  const int registrations = d.shell.hotkeys.registerCalls();
  typeAndHandOver("ghbdsn", "привіт", 4);
  d.run();
  EXPECT_EQ(d.text(), "привіт ");
  EXPECT_EQ(d.app->lastResult(), "corrected “ghbdsn” · Ctrl+Alt+Z to undo");
  ASSERT_TRUE(d.app->pending());
  EXPECT_EQ(d.app->pending()->corrected(), "привіт ");
  EXPECT_EQ(d.app->pending()->scope, editorID);
  EXPECT_EQ(d.views.status.icon(), StatusSymbol::checkmark);
  // Nothing at the caret, nothing spoken, no chord taken from the application typed in.
  EXPECT_TRUE(d.views.hud.shown.empty()) << d.plateTitle();
  EXPECT_TRUE(d.speech.spoken().empty()) << d.speech.spoken().front().sentence;
  EXPECT_FALSE(d.app->neverCorrect()->offer());
  EXPECT_EQ(d.shell.hotkeys.registerCalls(), registrations);
  EXPECT_FALSE(d.press(HotkeyID::neverCorrectWord));
  // The flash lasts 0.7 s.
  d.run(800);
  EXPECT_EQ(d.views.status.icon(), StatusSymbol::menubar);

  // The correct chord's correction shows at the caret with both chords and is spoken.
  d.setText("ntrcn ");
  ASSERT_TRUE(d.press(HotkeyID::correct));
  ASSERT_EQ(d.text(), "текст ");
  EXPECT_EQ(d.plateTitle(), "ntrcn → текст");
  EXPECT_EQ(d.plateChords(), "Ctrl+Alt+Z — undo   ·   Ctrl+Alt+E — never correct this word");
  d.run();
  ASSERT_FALSE(d.speech.spoken().empty());
  EXPECT_EQ(d.speech.spoken().back().sentence.rfind("Morvelt corrected “ntrcn” to “текст”.", 0), 0u)
      << d.speech.spoken().back().sentence;
  EXPECT_TRUE(d.app->neverCorrect()->offer());
  // A live word after it ends that offer with the plate.
  typeAndHandOver("ckjdj", "слово", 4);
  EXPECT_FALSE(d.app->neverCorrect()->offer());
  EXPECT_FALSE(d.views.hud.visible);
}

TEST_F(LiveInjection_, AThinWordIsOfferedAndTheCorrectChordAppliesItWhileFresh) {
  typeAndHandOver("ghbdsn", "привіт", 0.5);
  EXPECT_EQ(d.text(), "ghbdsn ");
  ASSERT_TRUE(d.app->hint());
  EXPECT_EQ(d.plateTitle(), "correct ghbdsn to привіт?");
  EXPECT_EQ(d.plateChords(), "Ctrl+Alt+K — correct it");
  EXPECT_EQ(d.app->lastResult(), "offering “привіт ” · Ctrl+Alt+K to correct");
  d.run(11'000);
  ASSERT_TRUE(d.press(HotkeyID::correct));
  EXPECT_EQ(d.text(), "привіт ");
  EXPECT_FALSE(d.app->hint());
  EXPECT_TRUE(d.app->pending());
}

TEST_F(LiveInjection_, AnOfferExpiresAfterTheDwellOrInAnotherApplication) {
  typeAndHandOver("ghbdsn", "привіт", 0.5);
  d.run(13'000);
  ASSERT_TRUE(d.press(HotkeyID::correct));
  EXPECT_EQ(d.app->lastResult(), "the suggestion expired");
  EXPECT_EQ(d.text(), "ghbdsn ");

  typeAndHandOver("ghbdsn", "привіт", 0.5);
  ASSERT_TRUE(d.app->hint());
  d.switchTo("org.example.Other", 900);
  ASSERT_TRUE(d.press(HotkeyID::correct));
  EXPECT_EQ(d.app->lastResult(), "the suggestion expired");
  EXPECT_EQ(d.text(), "ghbdsn ");

  // A new word drops an open offer.
  d.shell.front.activate(RunningApplication{std::string(editorID), editorPID, "Editor"});
  d.accessibility.focus("field");
  d.run();
  typeAndHandOver("ghbdsn", "привіт", 0.5);
  d.tap->context->wordStarted();
  EXPECT_FALSE(d.app->hint());
}

// A browser whose text is not on the accessibility bus (the session's switch is off), in the
// editor's place: no focused element is found, so the caret cannot be checked. Its shipped
// profile makes it known, and a fresh word is typed over as the level allows; a stale one, or
// the same word in an application without a profile, is left as typed, with no notice (nothing
// there reports a cursor at all).
TEST_F(LiveInjection_, ABrowserThatShowsNoTextIsCorrectedByItsProfileWhileTheWordIsFresh) {
  const auto handOver = [&](const char* app, std::chrono::milliseconds age) {
    d.shell.front.activate(RunningApplication{std::string(app), editorPID, app});
    d.run();
    // The field still takes the keys; the bus knows of no focused element.
    d.accessibility.errors[InMemoryAccessibilityReader::Request::focusedElement] = AXError::noValue;
    d.tap->context->wordStarted();
    d.setText("ghbdsn ");
    d.tap->context->inject(CorrectionsDesktop::live("ghbdsn", "привіт", 4), shelltest::kUS, editorPID, age,
                           d.app->profiles().policy(std::string(app)));
  };
  handOver("firefox-esr", std::chrono::milliseconds(400));
  EXPECT_EQ(d.text(), "привіт ") << d.app->lastResult();
  handOver("firefox-esr", std::chrono::milliseconds(2500));
  EXPECT_EQ(d.text(), "ghbdsn ");
  // A word taken along goes with the fresh word it came before, both unread ("Z" at a field's start).
  layout::Correction both = CorrectionsDesktop::live("ghbdsn cdsn", "привіт світ", 4);
  both.lead = layout::Correction::Lead{"ghbdsn ", "привіт ", 4, true};
  d.tap->context->wordStarted();
  d.setText("ghbdsn cdsn ");
  d.tap->context->inject(both, shelltest::kUS, editorPID, std::chrono::milliseconds(400),
                         d.app->profiles().policy(std::string("firefox-esr")));
  EXPECT_EQ(d.text(), "привіт світ ") << d.app->lastResult();
  const std::string before = d.app->lastResult();
  handOver("org.example.Browser", std::chrono::milliseconds(400));
  EXPECT_EQ(d.text(), "ghbdsn ");
  EXPECT_EQ(d.app->lastResult(), before);
}

// Behind an input method each key of a replacement waits for the field to show the one before.
// A field that lately showed them so slowly that the word would show past the bound (from the key
// that ended it going down) has the word left as typed, untouched, and the user's keys let go of at
// once; so has one whose selecting keys show it slower than that once the word is selected; a
// first word, or one into a fast field, is replaced, and so is a field's once its slow keys have
// aged. Without an input method the typing waits for nothing and is never held to it.
TEST_F(LiveInjection_, BehindAnInputMethodAWordTheFieldWouldShowTooLateIsLeftAsTypedAndTheKeysGoAtOnce) {
  shelltest::LogFile log(d.shell.folder.path() / "log");
  d.inputMethod = true;
  d.tap->sinceEnded = std::chrono::milliseconds(250);
  typeAndHandOver("ghbdsn", "привіт", 4);
  EXPECT_EQ(d.text(), "привіт ") << "nothing measured yet";

  // The field slows: each key shows 200 ms after it was posted (100 ms its press, 100 ms its
  // release). A word selected there is let go of once its selecting keys show the typing would
  // come too late, and measured; once the field's pace is theirs, a word is left as typed before
  // its caret is even read.
  const auto takes = d.poster.afterPost;
  d.poster.afterPost = [&](const SyntheticKeyEvent& event) {
    d.applierClock.advanceNanoseconds(100'000'000);
    takes(event);
  };
  typeAndHandOver("cdsn", "світ", 4);
  EXPECT_EQ(d.text(), "cdsn ");
  EXPECT_NE(log.text().find("live.refused reason=applier word=‹4u16 4g› applier=slowField"), std::string::npos)
      << log.text();
  using Request = InMemoryAccessibilityReader::Request;
  bool leftUnread = false;
  for (int word = 0; word < 8 && !leftUnread; ++word) {
    const std::size_t posted = d.typed();
    const int releases = d.tap->releases;
    const int reads = d.accessibility.requests(Request::selectedRange);
    typeAndHandOver("ckjdj", "слово", 4);
    EXPECT_EQ(d.text(), "ckjdj ") << word;
    EXPECT_EQ(d.tap->releases, releases + 1) << "the keys go at once";
    leftUnread = d.accessibility.requests(Request::selectedRange) == reads;
    if (leftUnread) {
      EXPECT_EQ(d.typed(), posted) << "nothing selected or typed";
    }
  }
  EXPECT_TRUE(leftUnread) << log.text();
  EXPECT_NE(log.text().find("live.refused reason=slowField word=‹5u16 5g›"), std::string::npos) << log.text();
  EXPECT_EQ(d.app->pending()->corrected(), "привіт ");

  // The field fast again: once its slow keys have aged the word is replaced, but not one whose
  // end is past the bound already.
  d.poster.afterPost = takes;
  d.applierClock.advanceNanoseconds(10'000'000'000);
  typeAndHandOver("ckjdj", "слово", 4);
  EXPECT_EQ(d.text(), "слово ");
  d.tap->sinceEnded = std::chrono::milliseconds(1100);
  typeAndHandOver("ckjdj", "слово", 4);
  EXPECT_EQ(d.text(), "ckjdj ");

  d.inputMethod = false;
  d.tap->sinceEnded = std::chrono::milliseconds(1100);
  typeAndHandOver("cdsn", "світ", 4);
  EXPECT_EQ(d.text(), "світ ") << "the plain path";
}

// A terminal (shipped as hint-only) in front, in the editor's place: its line is not read, and
// Shift or an arrow would be input for the shell.
class TerminalInjection : public LiveInjection_ {
 protected:
  void SetUp() override {
    LiveInjection_::SetUp();
    d.shell.front.activate(RunningApplication{"XTerm", editorPID, "XTerm"});
    d.run();
    d.becomeTerminal();
  }
  void typeAndHandOver(const std::string& typed, const std::string& corrected, double margin) {
    d.tap->context->wordStarted();
    d.setText(typed + " ");
    d.tap->context->inject(CorrectionsDesktop::live(typed, corrected, margin), shelltest::kUS, editorPID,
                           std::chrono::milliseconds(400), d.app->profiles().policy(std::string("XTerm")));
  }
  void userTypes(int keys) {
    for (int i = 0; i < keys; ++i) d.app->userKeyDowns()->bump();
  }
};

TEST_F(TerminalInjection, TheWordIsOfferedAndTheChordTypesItWithBackspacesAndUndoesItSo) {
  d.screenReader.set(true);
  typeAndHandOver("ghbdsn", "привіт", 4);
  EXPECT_EQ(d.text(), "ghbdsn ") << "a terminal is never typed into at once";
  ASSERT_TRUE(d.app->hint());
  EXPECT_EQ(d.plateTitle(), "correct ghbdsn to привіт?");
  EXPECT_EQ(d.plateChords(), "Ctrl+Alt+K — correct it");
  d.run();
  ASSERT_FALSE(d.speech.spoken().empty());
  EXPECT_EQ(d.speech.spoken().back().sentence,
            "Morvelt offers to correct “ghbdsn” to “привіт”. Control-Alt-K to correct.");
  userTypes(1);  // the chord's own key
  ASSERT_TRUE(d.press(HotkeyID::correct));
  EXPECT_EQ(d.text(), "привіт ") << d.app->lastResult();
  ASSERT_TRUE(d.app->pending());
  // The offer's plate goes; the word typed in its place is told in the status line, like any
  // live correction.
  EXPECT_FALSE(d.views.hud.visible);
  EXPECT_EQ(d.views.hud.shown.size(), 1u) << d.plateTitle();
  EXPECT_EQ(d.app->lastResult(), "corrected “ghbdsn” · Ctrl+Alt+Z to undo");

  ASSERT_TRUE(d.press(HotkeyID::undoCorrection));
  EXPECT_EQ(d.text(), "ghbdsn ") << d.app->lastResult();

  // Typed over once more, then a key of the user's: the undo would erase it.
  typeAndHandOver("ghbdsn", "привіт", 4);
  ASSERT_TRUE(d.press(HotkeyID::correct));
  ASSERT_EQ(d.text(), "привіт ");
  d.setText("привіт x");
  userTypes(2);
  ASSERT_TRUE(d.press(HotkeyID::undoCorrection));
  EXPECT_EQ(d.text(), "привіт x");
  EXPECT_EQ(d.app->lastResult(), "the text changed — the undo was not applied");
}

TEST_F(TerminalInjection, AnOfferIsNotTakenAfterAKeyOrAClickThatMayHaveChangedTheLine) {
  typeAndHandOver("ghbdsn", "привіт", 4);
  userTypes(2);  // Ctrl+W, say, then the chord
  ASSERT_TRUE(d.press(HotkeyID::correct));
  EXPECT_EQ(d.text(), "ghbdsn ");
  EXPECT_EQ(d.app->lastResult(), "the suggestion expired");
  EXPECT_FALSE(d.app->hint());

  typeAndHandOver("ghbdsn", "привіт", 4);
  ASSERT_TRUE(d.app->hint());
  d.tap->context->invalidated(keytap::InvalidationReason::mouseDown());  // a middle click pastes
  EXPECT_FALSE(d.app->hint());
  ASSERT_TRUE(d.press(HotkeyID::correct));
  EXPECT_EQ(d.text(), "ghbdsn ");
}

// A terminal whose screen is on the accessibility bus (VTE's, Konsole's) shows the shell's line
// there, not a field: whatever it reads, the word is offered as in xterm, in a terminal the
// shipped profiles know (Konsole, whose screen never read as the word) as in one they do not (a
// screen that reads exactly the word typed would have had it typed over with Shift and the
// arrows), and the chord types it with Backspaces.
TEST_F(LiveInjection_, AScreenWithATerminalsRoleIsATerminalWhateverItsApplication) {
  for (const std::string app : {"konsole", "org.example.Shell"}) {
    SCOPED_TRACE(app);
    d.shell.front.activate(RunningApplication{app, editorPID, app});
    d.run();
    d.becomeTerminal(true);
    d.tap->context->wordStarted();
    d.setText(app == "konsole" ? "ghbdsn    " : "ghbdsn ");
    const std::size_t typed = d.typed();
    d.tap->context->inject(CorrectionsDesktop::live("ghbdsn", "привіт", 4), shelltest::kUS, editorPID,
                           std::chrono::milliseconds(400), d.app->profiles().policy(app));
    EXPECT_EQ(d.typed(), typed) << "nothing is typed into a terminal as the user types";
    ASSERT_TRUE(d.app->hint()) << d.app->lastResult();
    EXPECT_TRUE(d.app->hint()->policy.contains(AppPolicyBits::hintOnly));
    d.setText("ghbdsn ");
    d.app->userKeyDowns()->bump();  // the chord's own key
    ASSERT_TRUE(d.press(HotkeyID::correct));
    EXPECT_EQ(d.text(), "привіт ") << d.app->lastResult();
  }
}

// A hint-only application the shipped profiles mark as unmeasured (VS Code) needs its caret
// read back: a word it shows is offered, and the chord types it only while the caret still
// shows it; an unread word is neither offered nor typed.
TEST_F(LiveInjection_, AnUnmeasuredHintOnlyApplicationTakesAnOfferOnlyWhereItsCaretShowsTheWord) {
  d.shell.front.activate(RunningApplication{"code", editorPID, "Code"});
  d.run();
  const auto handOver = [&] {
    d.tap->context->wordStarted();
    d.setText("ghbdsn ");
    d.tap->context->inject(CorrectionsDesktop::live("ghbdsn", "привіт", 4), shelltest::kUS, editorPID,
                           std::chrono::milliseconds(400), d.app->profiles().policy(std::string("code")));
  };
  handOver();
  ASSERT_TRUE(d.app->hint()) << d.app->lastResult();
  EXPECT_EQ(d.text(), "ghbdsn ");
  d.app->userKeyDowns()->bump();
  ASSERT_TRUE(d.press(HotkeyID::correct));
  EXPECT_EQ(d.text(), "привіт ") << d.app->lastResult();

  // Offered, then the caret no longer reads: the chord types nothing.
  handOver();
  ASSERT_TRUE(d.app->hint());
  d.accessibility.errors[InMemoryAccessibilityReader::Request::focusedElement] = AXError::noValue;
  d.app->userKeyDowns()->bump();
  const std::size_t typed = d.typed();
  ASSERT_TRUE(d.press(HotkeyID::correct));
  EXPECT_EQ(d.typed(), typed);
  EXPECT_EQ(d.text(), "ghbdsn ");
  // And an unread word is not offered.
  handOver();
  EXPECT_FALSE(d.app->hint());
  EXPECT_EQ(d.text(), "ghbdsn ");
}

TEST_F(LiveInjection_, AWordOfItsOwnLanguageIsLeftAlone) {
  typeAndHandOver("hello", "руддщ", 4);
  EXPECT_EQ(d.text(), "hello ");
  EXPECT_FALSE(d.app->pending());
  EXPECT_TRUE(d.tap->heard.empty());
}

TEST_F(LiveInjection_, AWordTheLexiconPlacesInOneCyrillicLanguageIsToldToTheLiveSession) {
  // The lexicon knows "привіт" in Ukrainian, and the same keys read "привыт" in Russian, no word.
  typeAndHandOver("ghbdsn", "привіт", 4);
  EXPECT_EQ(d.text(), "привіт ");
  EXPECT_EQ(d.tap->heard, std::vector<layout::LanguageTag>{layout::LanguageTag::uk});
}

TEST_F(LiveInjection_, TheCaretCheckWaitsForTheWordsLastKeysAndJudgesTheReadThatSawThem) {
  using Request = InMemoryAccessibilityReader::Request;
  struct Case {
    const char* name;
    int readsBeforeLanding;  // caret reads before the rest of the word shows; -1: it never does
    std::string shownFirst;  // what the field shows until then
    std::string result;
  };
  const Case cases[] = {
      {"the word is there", 0, "ghbdsn ", "привіт "},
      {"its last keys land after two reads", 2, "ghbd", "привіт "},
      {"other text is there until the word lands", 3, "ghbdsm ", "привіт "},
      {"the word never lands", -1, "ghbdsm ", "ghbdsm "},
  };
  for (const Case& c : cases) {
    d.tap->context->wordStarted();
    d.setText(c.shownFirst);
    int reads = 0;
    const std::size_t posted = d.typed();
    d.accessibility.beforeAnswer = [&](Request r) {
      if (r != Request::selectedRange || d.typed() > posted) return;
      if (reads++ == c.readsBeforeLanding) d.setText("ghbdsn ");
    };
    d.tap->context->inject(CorrectionsDesktop::live("ghbdsn", "привіт", 4), shelltest::kUS, editorPID,
                           std::chrono::milliseconds(400), d.app->profiles().policy(std::string(editorID)));
    d.accessibility.beforeAnswer = nullptr;
    EXPECT_EQ(d.text(), c.result) << c.name;
    // Each read is a few round trips to the target: the one that saw the word is the one judged.
    if (c.readsBeforeLanding >= 0) {
      EXPECT_EQ(reads, c.readsBeforeLanding + 1) << c.name;
    }
  }
}

TEST_F(LiveInjection_, AWordTakenAlongIsReplacedWithTheWordAfterItOnlyWhereTheFieldShowsBoth) {
  // "ghbdsn" left as typed, then "cdsn" corrected: both go, one replacement over both words.
  const auto twoWords = [](const char* lead, const char* leadCorrected, const char* word, const char* corrected) {
    layout::Correction both = CorrectionsDesktop::live(std::string(lead) + word, std::string(leadCorrected) + corrected,
                                                       4);
    both.lead = layout::Correction::Lead{lead, leadCorrected, 4, true};
    return both;
  };
  auto both = twoWords("ghbdsn ", "привіт ", "cdsn", "світ");
  const auto handOver = [&](const std::string& field) {
    d.tap->context->wordStarted();
    d.setText(field);
    d.tap->context->inject(both, shelltest::kUS, editorPID, std::chrono::milliseconds(400),
                           d.app->profiles().policy(std::string(editorID)));
  };
  handOver("ghbdsn cdsn ");
  EXPECT_EQ(d.text(), "привіт світ ");
  EXPECT_EQ(d.app->lastResult(), "corrected “ghbdsn cdsn” · Ctrl+Alt+Z to undo");
  ASSERT_TRUE(d.press(HotkeyID::undoCorrection));
  EXPECT_EQ(d.text(), "ghbdsn cdsn ") << "one undo gives back both words";

  // A second blank the tap never reports: only the last word is replaced.
  handOver("ghbdsn  cdsn ");
  EXPECT_EQ(d.text(), "ghbdsn  світ ");

  // The last word is no correction alone: nothing is replaced then.
  both.lead->wordAlone = false;
  handOver("ghbdsn  cdsn ");
  EXPECT_EQ(d.text(), "ghbdsn  cdsn ");

  // A short word taken along into a word the lexicon does not know stays as typed (this
  // lexicon knows no "я").
  both = twoWords("z ", "я ", "cdsn", "світ");
  handOver("z cdsn ");
  EXPECT_EQ(d.text(), "z світ ");
}

TEST_F(LiveInjection_, AnApplicationThatHidesItsCaretIsExplainedOncePerRun) {
  // The editor has no profile, and its field does not say where the caret is.
  d.accessibility.errors[InMemoryAccessibilityReader::Request::selectedRange] = AXError::cannotComplete;
  typeAndHandOver("ghbdsn", "привіт", 4);
  EXPECT_EQ(d.text(), "ghbdsn ");
  const std::string status = "not correcting in “Editor” while you type: it does not report where the cursor is";
  EXPECT_EQ(d.app->lastResult(), status);
  ASSERT_EQ(d.views.hud.shown.size(), 1u);
  EXPECT_EQ(d.plateTitle(), status);
  typeAndHandOver("ghbdsn", "привіт", 4);
  EXPECT_EQ(d.app->lastResult(), status);
  EXPECT_EQ(d.views.hud.shown.size(), 1u) << "told once";
  EXPECT_TRUE(d.app->caretNotices().silent.contains(editorID));
}

TEST_F(LiveInjection_, NothingIsReadOfferedOrTypedInAPasswordField) {
  d.shell.secure.set(true);
  typeAndHandOver("ghbdsn", "привіт", 0.5);
  typeAndHandOver("ghbdsn", "привіт", 4);
  EXPECT_EQ(d.text(), "ghbdsn ");
  EXPECT_EQ(d.typed(), 0u);
}

// A text applier whose typing is stopped after the selecting keys went out.
class StoppedPoster final : public keytap::EventPoster {
 public:
  keytap::PostOutcome post(const keytap::ApplyPlan&, const std::optional<keytap::PostWatch>&) override {
    return keytap::PostOutcome::aborted(keytap::AbortReason::interrupted(keytap::PostInterruption::userKeyDown));
  }
  [[nodiscard]] std::int64_t lastRunPosted() const override { return 3; }
};

TEST(LiveInjectionNotes, ATypingStoppedPartWayIsShownAtTheCaret) {
  CorrectionsDesktop d;
  d.shell.services.textApplier = [](std::function<std::uint64_t()> keys) {
    return std::make_unique<keytap::TextApplier>(
        std::make_shared<StoppedPoster>(), [](std::int32_t) {}, keytap::ModifierGate{[] { return 0; }, {}},
        [] { return false; }, [] { return true; }, [] { return std::optional<std::int32_t>(editorPID); },
        [] { return std::optional<std::int32_t>(editorPID); }, [](const keytap::SelectionSnapshot&) { return true; },
        [](std::int32_t, std::uint64_t) { return std::optional<keytap::SelectionSnapshot>(); }, [] { return 0; },
        [](std::uint64_t) {}, std::move(keys));
  };
  d.shell.settings->set("true", Settings::Key::liveCorrectionOptIn);
  d.launch();
  d.tap->context->wordStarted();
  d.setText("ghbdsn ");
  d.tap->context->inject(CorrectionsDesktop::live("ghbdsn", "привіт", 4), shelltest::kUS, editorPID,
                         std::chrono::milliseconds(400), AppPolicyBits());
  const std::string note = "interrupted — Morvelt typed nothing; part of the line may still be selected";
  EXPECT_EQ(d.app->lastResult(), note);
  EXPECT_EQ(d.plateTitle(), note);
  EXPECT_FALSE(d.app->pending());
}

TEST(LiveTapUpkeep, SwitchingTheLayoutModuleOffStopsTheTapAndOnStartsItAgain) {
  CorrectionsDesktop d;
  d.shell.settings->set("true", Settings::Key::liveCorrectionOptIn);
  auto app = d.launch();
  ASSERT_TRUE(app->liveTapStarted());
  const int poolChanges = d.tap->poolChanges;
  d.shell.settings->set("2", Settings::Key::modules);
  app->modulesChanged();
  EXPECT_FALSE(app->liveTapStarted());
  EXPECT_EQ(d.tap->stops, 1);
  EXPECT_EQ(d.tap->poolChanges, poolChanges + 1);
  EXPECT_EQ(app->liveTapStatus(), "live correction: the layout module is off");
  // The correction chords went with the module; the transform chord stays.
  EXPECT_FALSE(app->hotkeyCenter()->binding(HotkeyID::correct));
  EXPECT_TRUE(app->hotkeyCenter()->binding(HotkeyID::transform));

  d.shell.settings->set("3", Settings::Key::modules);
  app->modulesChanged();
  EXPECT_TRUE(app->liveTapStarted());
  EXPECT_EQ(d.tap->starts, 2);
  EXPECT_TRUE(app->hotkeyCenter()->binding(HotkeyID::correct));
}

TEST(LiveTapUpkeep, SwitchingEveryLayoutOffStopsTheTapUntilOneIsBack) {
  CorrectionsDesktop d;
  d.shell.settings->set("true", Settings::Key::liveCorrectionOptIn);
  auto app = d.launch();
  ASSERT_TRUE(app->liveTapStarted());
  const int poolChanges = d.tap->poolChanges;
  app->settings().setExcludedLayouts({shelltest::kUS, shelltest::kUkrainian, shelltest::kRussian});
  app->rebuildCorrector();
  EXPECT_FALSE(app->liveTapStarted());
  EXPECT_EQ(d.tap->stops, 1);
  EXPECT_EQ(d.tap->poolChanges, poolChanges + 1) << "the tap's session went with the layouts";
  EXPECT_FALSE(d.tap->context->makeSession());
  EXPECT_EQ(app->liveTapStatus(), "live correction: every layout is switched off");

  app->settings().setExcludedLayouts({shelltest::kRussian});
  app->rebuildCorrector();
  EXPECT_TRUE(app->liveTapStarted());
  EXPECT_EQ(d.tap->starts, 2);
}

// The keyboard's focus on a control that holds no text (a button of KDE's editor's welcome page):
// a known application's word, whose caret is not read there, is left as typed and nothing is
// typed; the log says why.
TEST_F(LiveInjection_, NothingIsTypedIntoAControlThatHoldsNoText) {
  shelltest::LogFile log(d.shell.folder.path() / "log");
  d.accessibility.elements.at("field").desktopRole = "push button";
  const std::size_t typed = d.typed();
  typeAndHandOver("ghbdsn", "привіт", 4);
  d.run();
  EXPECT_EQ(d.typed(), typed);
  EXPECT_EQ(d.text(), "ghbdsn ");
  EXPECT_FALSE(d.app->pending());
  EXPECT_NE(log.text().find("live.refused reason=noText"), std::string::npos) << log.text();
}

// A replacement whose caret was read is read again once typed: where the field does not hold it,
// the log says so and what stands there, never that it was applied, and nothing the user could
// undo changed: the correction before it stays the one undo takes back.
TEST_F(LiveInjection_, AReplacementTheFieldDoesNotShowIsNotLoggedAsAppliedNorOfferedForUndo) {
  shelltest::LogFile log(d.shell.folder.path() / "log");
  typeAndHandOver("ghbdsn", "привіт", 4);
  d.run();
  ASSERT_EQ(d.text(), "привіт ");
  EXPECT_NE(log.text().find("live.applied"), std::string::npos) << log.text();
  ASSERT_TRUE(d.app->pending());
  const std::string status = d.app->lastResult();
  d.run(800);
  ASSERT_EQ(d.views.status.icon(), StatusSymbol::menubar);

  // An editor that takes the keys but shows none of them (the text stays as typed).
  d.poster.afterPost = nullptr;
  typeAndHandOver("cdsn", "світ", 4);
  d.run();
  EXPECT_EQ(d.text(), "cdsn ");
  const std::string said = log.text();
  EXPECT_NE(said.find("live.unconfirmed word=‹4u16 4g› replacement=‹5u16 5g› caret=caret found=‹5u16 5g›"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("live.applied", said.find("live.unconfirmed")), std::string::npos) << said;
  ASSERT_TRUE(d.app->pending());
  EXPECT_EQ(d.app->pending()->corrected(), "привіт ");
  EXPECT_EQ(d.app->lastResult(), status);
  EXPECT_EQ(d.views.status.icon(), StatusSymbol::menubar);
}

// The field's reading may lag the keys (Chromium's tree behind its page, Firefox's still showing
// the word selected, on a starved desktop): a field that does not answer, still shows the word as
// typed or only the typing's selection of it has shown nothing of the typing yet, one that shows
// the typing a few keys at a time is still taking it, and each is read
// until it does, longer than one that settled on other text. A replacement seen late is applied and
// undoable; one never seen stays unconfirmed.
TEST_F(LiveInjection_, AReplacementTheFieldShowsLateIsConfirmedUnlessTheFieldSettledOnOtherText) {
  using Request = InMemoryAccessibilityReader::Request;
  struct Case {
    const char* name;
    std::string shownMeanwhile;  // what the field's reading shows once the keys were posted
    bool answers;                // whether the field answers a read meanwhile
    std::string shownHalfway;    // what it shows from halfway to the replacement, if anything
    bool applied;
    std::int64_t selected = 0;   // how much of what it shows meanwhile stands selected
  };
  const Case cases[] = {
      {"other text", "cdsnx", true, "", false},
      {"the word as typed", "cdsn ", true, "", true},
      {"no answer", "cdsn ", false, "", true},
      {"its typing a few keys at a time", "с", true, "сві", true},
      {"the word selected", "cdsn ", true, "", true, 5},
  };
  const auto takes = d.poster.afterPost;
  for (const Case& c : cases) {
    shelltest::LogFile log(d.shell.folder.path() / "log");
    const std::size_t from = log.text().size();
    d.poster.afterPost = nullptr;
    std::optional<std::chrono::steady_clock::time_point> posted;
    const std::size_t before = d.typed();
    d.accessibility.beforeAnswer = [&](Request r) {
      if (r != Request::selectedRange || d.typed() == before) return;
      const auto now = std::chrono::steady_clock::now();
      if (!posted) {
        posted = now;
        d.setText(c.shownMeanwhile);
        if (c.selected > 0) d.select(0, c.selected);
        if (!c.answers) d.accessibility.errors[Request::selectedRange] = AXError::cannotComplete;
      } else if (now - *posted >= std::chrono::milliseconds(800)) {
        d.accessibility.errors.erase(Request::selectedRange);
        d.setText("світ ");
      } else if (now - *posted >= std::chrono::milliseconds(400) && !c.shownHalfway.empty()) {
        d.setText(c.shownHalfway);
      }
    };
    typeAndHandOver("cdsn", "світ", 4);
    d.accessibility.beforeAnswer = nullptr;
    d.poster.afterPost = takes;
    d.run();
    const std::string said = log.text().substr(from);
    EXPECT_EQ(said.find("live.applied") != std::string::npos, c.applied) << c.name << "\n" << said;
    EXPECT_EQ(said.find("live.unconfirmed") == std::string::npos, c.applied) << c.name << "\n" << said;
    EXPECT_EQ(d.app->pending().has_value(), c.applied) << c.name;
    if (c.applied && d.app->pending()) {
      EXPECT_EQ(d.app->pending()->corrected(), "світ ") << c.name;
    }
    d.setText("");
  }
}

// Chromium started without its own accessibility switch shows no element: the menu says how to
// start it, until a word typed there finds its element.
TEST_F(LiveInjection_, ChromiumThatShowsNoElementIsNamedInTheMenuWithItsSwitch) {
  const std::string warning = "⚠︎ Live correction cannot see the cursor in: Chromium";
  d.shell.front.activate(RunningApplication{"chromium", editorPID, "Chromium"});
  d.accessibility.errors[InMemoryAccessibilityReader::Request::focusedElement] = AXError::cannotComplete;
  d.accessibility.errors[InMemoryAccessibilityReader::Request::focusedApplication] = AXError::cannotComplete;
  const auto handOver = [this] {
    d.tap->context->wordStarted();
    d.setText("ghbdsn ");
    d.tap->context->inject(CorrectionsDesktop::live("ghbdsn", "привіт", 4), shelltest::kUS, editorPID,
                           std::chrono::milliseconds(400), d.app->profiles().policy("chromium"));
    d.run();
  };
  handOver();
  const MenuRow* row = findRow(d.views.status.menu, warning);
  ASSERT_NE(row, nullptr);
  EXPECT_NE(
      findRow(d.views.status.menu, "    Start them with --force-renderer-accessibility in their launcher’s command"),
      nullptr);
  // Where Debian keeps Chromium's switches, as the README says.
  EXPECT_NE(findRow(d.views.status.menu,
                    "    (Debian’s Chromium: CHROMIUM_FLAGS in /etc/chromium.d/), then they show their text."),
            nullptr);

  // Started again with the switch: its field is found.
  d.accessibility.errors.clear();
  handOver();
  EXPECT_EQ(findRow(d.views.status.menu, warning), nullptr);
}

}  // namespace
}  // namespace morvelt::app::correctiontest
