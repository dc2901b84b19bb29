#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include <memory>

#include "KeyTapCore/TextApplier.h"
#include "Platform/Keyboard/KeyEvents.h"

using namespace morvelt;
using namespace morvelt::keytap;
using R = RefusalReason;
using K = RefusalReason::Kind;

namespace {

// The applier over scripted answers; every closure reads this fixture's state. Sleeping
// advances the fixture's clock, so waits take no real time.
struct Fixture {
  std::uint64_t now = 1'000'000'000;
  bool secure = false;
  std::function<bool()> secureScript;  // overrides `secure` when set
  bool postAllowed = true;
  std::optional<std::int32_t> front = 100;
  std::optional<std::int32_t> live = 100;
  std::uint64_t heldUntil = 0;  // Shift is held until this time
  std::uint64_t otherFlags = 0;
  std::uint64_t keys = 0;
  bool selectionMatches = true;
  // The verified route's selection reads: time now -> the selected text (nothing: no answer).
  std::function<std::optional<std::string>(std::uint64_t)> selected = [](std::uint64_t) { return std::string(); };
  std::int32_t selectionPID = 100;
  std::function<void()> onSleep;
  std::shared_ptr<RecordingPoster> poster = std::make_shared<RecordingPoster>([this] { return front.value_or(-1); });

  TextApplier applier{poster,
                      [p = poster](std::int32_t pid) { p->arm(pid); },
                      ModifierGate{[this] { return (now < heldUntil ? EventFlags::shift : 0) | otherFlags; },
                                   [this](std::uint64_t ns) { sleep(ns); }},
                      [this] { return secureScript ? secureScript() : secure; },
                      [this] { return postAllowed; },
                      [this] { return front; },
                      [this] { return live; },
                      [this](const SelectionSnapshot&) { return selectionMatches; },
                      [this](std::int32_t, std::uint64_t) -> std::optional<SelectionSnapshot> {
                        now += 1'000'000;  // each read takes a millisecond
                        auto text = selected(now);
                        if (!text) return std::nullopt;
                        return SelectionSnapshot{selectionPID, *text, AXElement{"field"}, AXRange{0, 0}};
                      },
                      [this] { return now; },
                      [this](std::uint64_t ns) { sleep(ns); },
                      [this] { return keys; }};

  void sleep(std::uint64_t ns) {
    now += ns;
    if (onSleep) onSleep();
  }
  ApplyOutcome trailing(std::string_view typed, std::int64_t limit = 64, AppPolicyBits policy = {}) {
    return applier.replaceTrailing(typed, "привіт ", 100, policy, InjectionSubsystem::correction, limit);
  }
  [[nodiscard]] std::size_t postedEvents() const {
    std::size_t n = 0;
    for (const auto& e : poster->recorded) n += e.kind != PostedEvent::Kind::wait;
    return n;
  }
};

SelectionSnapshot snapshot() { return SelectionSnapshot{100, "ghbdsn", AXElement{"field"}, AXRange{0, 6}}; }

}  // namespace

TEST(TextApplier, ReplacesTheTypedWord) {
  Fixture f;
  EXPECT_EQ(f.trailing("abcd"), ApplyOutcome::appliedWith(12));
  EXPECT_EQ(f.poster->recorded.back(), PostedEvent::keyUp(0, 0));
  EXPECT_FALSE(f.applier.lastSelectionWait().has_value());

  Fixture capsLock;
  capsLock.otherFlags = EventFlags::capsLock | EventFlags::secondaryFn;
  const std::uint64_t before = capsLock.now;
  EXPECT_EQ(capsLock.trailing("ab"), ApplyOutcome::appliedWith(8));
  EXPECT_EQ(capsLock.now, before) << "Caps Lock and Fn do not delay the call";

  Fixture released;
  released.heldUntil = released.now + 100'000'000;
  EXPECT_EQ(released.trailing("ab"), ApplyOutcome::appliedWith(8)) << "Shift released after 100 ms";
}

TEST(TextApplier, AKeptBoundaryStaysWhereTheUserTypedIt) {
  // The space that ended the word is stepped over, not selected and typed again (it may still
  // be held down, and a second press of a key that is down reaches no application).
  using E = PostedEvent;
  const auto keys = [](const std::vector<PostedEvent>& events) {
    std::vector<PostedEvent> out;
    for (const auto& e : events) {
      if (e.kind != E::Kind::wait) out.push_back(e);
    }
    return out;
  };
  for (const AppPolicyBits policy : {AppPolicyBits{}, AppPolicyBits::verifiedSelection}) {
    Fixture f;
    f.selected = [&](std::uint64_t) -> std::optional<std::string> {
      return f.postedEvents() == 0 ? std::string() : std::string("ab");
    };
    const auto outcome = f.applier.replaceTrailing("ab ", "фи ", 100, policy, InjectionSubsystem::correction, 64, 1);
    ASSERT_TRUE(outcome.applied) << outcome.describe();
    const auto posted = keys(f.poster->recorded);
    ASSERT_GE(posted.size(), 10u);
    EXPECT_EQ(posted.front(), E::keyDown(vkLeftArrow, 0));
    EXPECT_EQ(posted[2], E::flagsChanged(vkF13, EventFlags::shift));
    EXPECT_EQ(std::count(posted.begin(), posted.end(), E::keyDown(vkLeftArrow, EventFlags::shift)), 2);
    const auto typed = std::find_if(posted.begin(), posted.end(),
                                    [](const E& e) { return e.kind == E::Kind::unicode; });
    ASSERT_NE(typed, posted.end());
    EXPECT_EQ(typed->text, "фи");
    EXPECT_EQ(posted[posted.size() - 2], E::keyDown(vkRightArrow, 0));
  }
  // Stopped after the word was selected: the caret goes back behind the kept space, so that no
  // key the user types next replaces the selected word.
  Fixture stopped;
  bool failedOnce = false;
  stopped.poster->failing = [&](std::int64_t index) {
    const auto& r = stopped.poster->recorded;
    if (failedOnce || index < 0 || std::find(r.begin(), r.end(), E::flagsChanged(vkF13, 0)) == r.end()) return false;
    failedOnce = true;
    return true;
  };
  const auto refused = stopped.applier.replaceTrailing("ab ", "фи ", 100, {}, InjectionSubsystem::correction, 64, 1);
  EXPECT_FALSE(refused.applied);
  const auto after = keys(stopped.poster->recorded);
  EXPECT_EQ(std::count(after.begin(), after.end(), E::keyDown(vkRightArrow, 0)), 2);
  EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const E& e) { return e.kind == E::Kind::unicode; }), 0);

  // A tail the replacement does not end in is not kept: the whole text is replaced.
  Fixture other;
  ASSERT_TRUE(other.applier.replaceTrailing("ab,", "фи ", 100, {}, InjectionSubsystem::correction, 64, 1).applied);
  EXPECT_EQ(other.poster->recorded.front(), PostedEvent::flagsChanged(vkF13, EventFlags::shift));
}

TEST(TextApplier, EveryRungOfTheLadderRefuses) {
  struct Row {
    const char* what;
    std::function<void(Fixture&)> setUp;
    std::function<ApplyOutcome(Fixture&)> call;
    R refusal;
  };
  auto word = [](Fixture& f) { return f.trailing("ghbdsn"); };
  auto line = [](Fixture& f) { return f.trailing("ghbdsn", 500); };
  const Row rows[] = {
      {"secure input",
       [](Fixture& f) {
         f.secure = true;
         f.postAllowed = false;
         f.front = 7;
       },
       word, R::of(K::secureInput)},
      {"no permission to post", [](Fixture& f) { f.postAllowed = false; }, word, R::of(K::noPostEventPermission)},
      {"another application in front", [](Fixture& f) { f.front = 200; }, word, R::of(K::targetChanged)},
      {"no application in front", [](Fixture& f) { f.front.reset(); }, word, R::of(K::targetChanged)},
      {"Shift held for 300 ms", [](Fixture& f) { f.heldUntil = f.now + 300'000'000; }, word, R::of(K::modifiersHeld)},
      {"application switched during the wait",
       [](Fixture& f) {
         f.heldUntil = f.now + 50'000'000;
         f.onSleep = [&f] { f.front = 300; };
       },
       word, R::of(K::targetChanged)},
      {"65 characters over the limit", [](Fixture&) {}, [](Fixture& f) { return f.trailing(std::string(65, 'q')); },
       R::planFailed(PlanError::selectionTooLong(65))},
      {"secure input turns on after planning",
       [](Fixture& f) {
         int calls = 0;
         f.secureScript = [calls]() mutable { return ++calls > 1; };
       },
       word, R::of(K::secureInput)},
      {"line: Accessibility names no application", [](Fixture& f) { f.live.reset(); }, line,
       R::of(K::frontUnconfirmed)},
      {"line: Accessibility names another application", [](Fixture& f) { f.live = 9; }, line, R::of(K::targetChanged)},
      {"selection no longer the one read", [](Fixture& f) { f.selectionMatches = false; },
       [](Fixture& f) { return f.applier.replaceSelection("x", snapshot()); }, R::of(K::targetChanged)},
      {"empty replacement of a selection", [](Fixture&) {},
       [](Fixture& f) { return f.applier.replaceSelection("", snapshot()); },
       R::planFailed(PlanError::emptyReplacement())},
      {"walk stopped by a front change",
       [](Fixture& f) {
         f.poster->beforeEach = [&f](std::int64_t i) {
           if (i == 1) f.front = 300;
         };
       },
       word, R::posted(AbortReason::frontmostChanged(300))},
  };
  for (const Row& row : rows) {
    Fixture f;
    row.setUp(f);
    const ApplyOutcome outcome = row.call(f);
    EXPECT_EQ(outcome, ApplyOutcome::refused(row.refusal)) << row.what << ": got " << outcome.describe();
    if (row.refusal.kind != K::posted) {
      EXPECT_EQ(f.postedEvents(), 0u) << row.what << ": nothing may be posted";
    }
  }
}

TEST(TextApplier, LongPlansStopWhenTheUserTypes) {
  Fixture f;
  f.poster->beforeEach = [&f](std::int64_t i) {
    if (i == 40) ++f.keys;  // a key press after about 30 events
  };
  const ApplyOutcome outcome = f.trailing(std::string(100, 'q'), 500);
  EXPECT_EQ(outcome, ApplyOutcome::refused(R::posted(AbortReason::interrupted(PostInterruption::userKeyDown))));
  EXPECT_LE(f.poster->lastRunPosted(), 50);
  for (const auto& e : f.poster->recorded) EXPECT_NE(e.kind, PostedEvent::Kind::unicode);
  EXPECT_EQ(f.poster->recorded.back(), PostedEvent::flagsChanged(vkF13, 0)) << "Shift is let go";

  Fixture held;
  held.poster->beforeEach = [&held](std::int64_t i) {
    if (i == 300) held.otherFlags = EventFlags::command;  // before the replacement
  };
  EXPECT_EQ(held.trailing(std::string(100, 'q'), 500),
            ApplyOutcome::refused(R::posted(AbortReason::interrupted(PostInterruption::modifiersHeld))));

  Fixture word;  // up to 64 characters nothing watches the walk
  word.poster->beforeEach = [&word](std::int64_t) { ++word.keys; };
  EXPECT_EQ(word.trailing(std::string(64, 'q')), ApplyOutcome::appliedWith(2 * 64 + 4));
}

TEST(TextApplier, ATerminalsWordIsErasedAndTypedAgainAndWhatAStoppedEraseTookGoesBack) {
  using E = PostedEvent;
  Fixture f;
  EXPECT_TRUE(f.applier.retypeTrailing("ab ", "фи ", 100, InjectionSubsystem::correction, 64).applied);
  std::vector<E> expected;
  for (int i = 0; i < 3; ++i) {
    expected.push_back(E::keyDown(vkBackspace, 0));
    expected.push_back(E::keyUp(vkBackspace, 0));
  }
  expected.push_back(E::unicode("фи ", vkUnicodeCarrier));
  expected.push_back(E::keyUp(vkUnicodeCarrier, 0));
  std::vector<E> posted;
  for (const auto& e : f.poster->recorded) {
    if (e.kind != E::Kind::wait) posted.push_back(e);
  }
  EXPECT_EQ(posted, expected) << "no Shift, no arrows: a terminal would take them as input";

  // The user's key among the Backspaces: the erase stops, and what it took is typed again.
  Fixture stopped;
  stopped.poster->beforeEach = [&stopped](std::int64_t i) {
    if (i == 4) ++stopped.keys;  // after the second Backspace went down
  };
  EXPECT_EQ(stopped.applier.retypeTrailing("ab ", "фи ", 100, InjectionSubsystem::correction, 64),
            ApplyOutcome::refused(R::posted(AbortReason::interrupted(PostInterruption::userKeyDown))));
  const auto& recorded = stopped.poster->recorded;
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), E::keyDown(vkBackspace, 0)), 2);
  const auto typed = std::find_if(recorded.begin(), recorded.end(),
                                  [](const E& e) { return e.kind == E::Kind::unicode; });
  ASSERT_NE(typed, recorded.end());
  EXPECT_EQ(typed->text, "b ");
  EXPECT_EQ(std::count_if(recorded.begin(), recorded.end(), [](const E& e) { return e.kind == E::Kind::unicode; }), 1);

  // Into another window nothing is typed back.
  Fixture elsewhere;
  elsewhere.poster->beforeEach = [&elsewhere](std::int64_t i) {
    if (i == 4) elsewhere.front = 5;
  };
  EXPECT_FALSE(elsewhere.applier.retypeTrailing("ab ", "фи ", 100, InjectionSubsystem::correction, 64).applied);
  for (const auto& e : elsewhere.poster->recorded) EXPECT_NE(e.kind, E::Kind::unicode);
}

TEST(TextApplier, MovesTheCaretLeft) {
  Fixture f;
  EXPECT_EQ(f.applier.moveCaretLeft(3, 100), ApplyOutcome::appliedWith(6));
  EXPECT_EQ(f.applier.lastArrowsPosted(), 3);
  f.secure = true;
  EXPECT_EQ(f.applier.moveCaretLeft(0, 100), ApplyOutcome::appliedWith(0));
  EXPECT_EQ(f.applier.lastArrowsPosted(), 0);
  EXPECT_EQ(f.applier.moveCaretLeft(2, 100), ApplyOutcome::refused(K::secureInput));

  Fixture cut;
  cut.poster->beforeEach = [&cut](std::int64_t i) {
    if (i == 3) cut.front = 5;
  };
  EXPECT_EQ(cut.applier.moveCaretLeft(4, 100), ApplyOutcome::refused(R::posted(AbortReason::frontmostChanged(5))));
  EXPECT_EQ(cut.applier.lastArrowsPosted(), 2) << "a lone key-down counts as a press";
}

TEST(VerifiedReplacement, TypesOverAConfirmedSelection) {
  Fixture f;
  // The application shows the selection 40 ms after the selection keys went out.
  std::optional<std::uint64_t> selectedAt;
  f.selected = [&](std::uint64_t now) -> std::optional<std::string> {
    if (f.postedEvents() == 0) return std::string();
    if (!selectedAt) selectedAt = now - 1'000'000;  // the read itself took a millisecond
    return now >= *selectedAt + 40'000'000 ? "hello" : "";
  };
  const ApplyOutcome outcome = f.trailing("hello", 64, AppPolicyBits::verifiedSelection);
  EXPECT_EQ(outcome, ApplyOutcome::appliedWith(14)) << outcome.describe();
  ASSERT_TRUE(f.applier.lastSelectionWait().has_value());
  EXPECT_EQ(f.applier.lastSelectionWait()->kind, SelectionWait::Outcome::Kind::matched);
  EXPECT_NEAR(static_cast<double>(f.applier.lastSelectionWait()->elapsedNS), 40e6, 6e6);
}

TEST(VerifiedReplacement, RefusesAndCollapsesWhenTheSelectionIsNotConfirmed) {
  const PostedEvent collapseDown = PostedEvent::keyDown(vkRightArrow, 0);
  struct Row {
    const char* what;
    std::function<void(Fixture&)> setUp;
    std::string typed;
    R refusal;
    bool collapsed;
    std::optional<SelectionWait::Outcome::Kind> wait;
  };
  const Row rows[] = {
      {"empty typed text", [](Fixture&) {}, "", R::of(K::selectionUnverified), false, std::nullopt},
      {"a selection already there", [](Fixture& f) { f.selected = [](std::uint64_t) { return std::string("x"); }; },
       "hello", R::of(K::selectionUnverified), false, std::nullopt},
      {"no answer before", [](Fixture& f) { f.selected = [](std::uint64_t) { return std::nullopt; }; }, "hello",
       R::of(K::selectionUnverified), false, std::nullopt},
      {"never reports a selection", [](Fixture&) {}, "hello", R::of(K::selectionUnverified), true,
       SelectionWait::Outcome::Kind::timedOut},
      {"reports a different selection",
       [](Fixture& f) { f.selected = [&f](std::uint64_t) { return std::string(f.postedEvents() ? "world" : ""); }; },
       "hello", R::of(K::selectionUnverified), true, SelectionWait::Outcome::Kind::mismatched},
      {"only shorter selections",
       [](Fixture& f) { f.selected = [&f](std::uint64_t) { return std::string(f.postedEvents() ? "ell" : ""); }; },
       "hello", R::of(K::selectionUnverified), true, SelectionWait::Outcome::Kind::timedOut},
      {"the user types during the wait",
       [](Fixture& f) {
         f.selected = [&f](std::uint64_t) {
           if (f.postedEvents()) f.keys = 1;  // a key press while the selection is read back
           return std::string(f.postedEvents() ? "hello" : "");
         };
       },
       "hello", R::of(K::selectionInterrupted), false, SelectionWait::Outcome::Kind::matched},
      {"secure input comes on during the wait",
       [](Fixture& f) {
         f.selected = [&f](std::uint64_t) { return std::string(f.postedEvents() ? "hello" : ""); };
         f.secureScript = [&f] { return f.postedEvents() > 0; };
       },
       "hello", R::of(K::secureInput), true, SelectionWait::Outcome::Kind::matched},
      {"the selection walk stops after Shift down",
       [](Fixture& f) {
         f.poster->beforeEach = [&f](std::int64_t i) {
           if (i == 0) f.front = 300;
         };
       },
       "hello", R::posted(AbortReason::frontmostChanged(300)), false, std::nullopt},
      {"a selection of another process", [](Fixture& f) { f.selectionPID = 55; }, "hello", R::of(K::targetChanged),
       false, std::nullopt},
  };
  for (const Row& row : rows) {
    Fixture f;
    row.setUp(f);
    const ApplyOutcome outcome = f.trailing(row.typed, 64, AppPolicyBits(0x82));
    EXPECT_EQ(outcome, ApplyOutcome::refused(row.refusal)) << row.what << ": got " << outcome.describe();
    const bool collapsed = std::find(f.poster->recorded.begin(), f.poster->recorded.end(), collapseDown) !=
                           f.poster->recorded.end();
    EXPECT_EQ(collapsed, row.collapsed) << row.what;
    for (const auto& e : f.poster->recorded) EXPECT_NE(e.kind, PostedEvent::Kind::unicode) << row.what;
    ASSERT_EQ(f.applier.lastSelectionWait().has_value(), row.wait.has_value()) << row.what;
    if (row.wait) {
      EXPECT_EQ(f.applier.lastSelectionWait()->kind, *row.wait) << row.what;
    }
  }
}

TEST(VerifiedReplacement, TheCollapseIsNeverPostedOnceTheUserActed) {
  Fixture f;  // no confirmation, and the user typed meanwhile
  f.onSleep = [&f] {
    if (f.postedEvents()) f.keys = 1;
  };
  EXPECT_EQ(f.trailing("hello", 64, AppPolicyBits::verifiedSelection), ApplyOutcome::refused(K::selectionInterrupted));
  EXPECT_EQ(f.postedEvents(), 12u) << "the selection stays, nothing else is posted";
}

TEST(SelectionWait, PollsUntilTheCeiling) {
  std::uint64_t now = 0;
  auto clock = [&] { return now; };
  auto sleep = [&](std::uint64_t ns) { now += ns; };
  int reads = 0;
  int clockReads = 0;
  // A clock that already shows the ceiling passed at its second reading.
  const auto passed = SelectionWait::poll(
      "abc", 250'000'000, 5'000'000,
      [&](std::uint64_t) {
        ++reads;
        return std::optional<std::string>("abc");
      },
      [&] { return clockReads++ == 0 ? std::uint64_t{0} : std::uint64_t{300'000'000}; }, sleep);
  EXPECT_EQ(passed, SelectionWait::Outcome::timedOut(std::nullopt));
  EXPECT_EQ(reads, 0);

  now = 0;
  EXPECT_EQ(
      SelectionWait::poll(
          "abc", 250'000'000, 5'000'000, [](std::uint64_t) { return std::optional<std::string>(""); }, clock, sleep),
      SelectionWait::Outcome::timedOut(0));
  now = 0;
  std::vector<std::uint64_t> budgets;
  const auto matched = SelectionWait::poll(
      "ab", 250'000'000, 5'000'000,
      [&](std::uint64_t remaining) {
        budgets.push_back(remaining);
        return std::optional<std::string>(now >= 10'000'000 ? "ab" : "a");
      },
      clock, sleep);
  EXPECT_EQ(matched, SelectionWait::Outcome::matched(10'000'000));
  EXPECT_EQ(budgets, (std::vector<std::uint64_t>{250'000'000, 245'000'000, 240'000'000}));
}

namespace {

// A field behind an input method: each key the applier posts shows `lag` after it was posted, in
// the order posted; a key of `dropped` (its index among the selecting presses) never shows.
struct InputMethodField {
  std::uint64_t now = 1'000'000'000;
  std::uint64_t lag = 3'000'000;
  std::vector<std::string> text;  // one character each
  std::int64_t caret = 0;
  std::int64_t anchor = 0;  // the selection's other end
  bool shift = false;
  std::optional<int> dropped;
  int selecting = 0;
  // Where Ctrl+Left stops short of a word's start (the field's idea of a word).
  std::optional<std::int64_t> wordLimit;
  // Whether the field's words end at signs, as GTK's do: Ctrl+Left goes back over signs and
  // spaces, then over letters.
  bool wordSigns = false;
  // The characters typed (by their index among those posted) that show only this much later.
  std::map<int, std::uint64_t> slow;
  // A character typed (by its index) that, waiting with the next, shows after it.
  std::optional<int> swapped;
  int characters = 0;
  std::uint64_t keys = 0;  // the user's key presses
  std::optional<bool> held;  // whether a hold keeps the user's keys (nothing: none is asked)
  std::vector<std::uint64_t> kept;  // what the applier asked the hold for
  std::function<void()> onPost;  // before each event posted
  std::map<int, std::uint64_t> stalls;  // characters posted -> the program held up at its next read
  std::map<int, std::uint64_t> postStalls;  // characters posted -> the program held up posting the next event
  std::uint64_t wokeAt = 0;             // when the program last woke from a stall
  // The hold's limit as its own thread sees it (0: not modelled). Past it after a stall, the
  // thread, woken with the program, gives typing under way 500 ms from then; past that, the hold
  // ends and the key the user typed meanwhile (`held` true) goes to the field.
  std::uint64_t holdUntil = 0;
  // Characters typed from this one on (counted from 0) never show: the input method took them.
  std::optional<int> swallowedFrom;
  int typing = 0;
  std::vector<std::pair<std::uint64_t, PostedEvent>> pending;
  std::size_t mostPending = 0;  // the most presses posted and not yet shown at once
  std::vector<std::uint64_t> postedAt;
  std::size_t seen = 0;
  std::int32_t front = 100;  // the process in front
  std::shared_ptr<RecordingPoster> poster = std::make_shared<RecordingPoster>([this] { return front; });
  TextApplier applier{poster,
                      [p = poster](std::int32_t pid) { p->arm(pid); },
                      ModifierGate{[] { return std::uint64_t{0}; }, [this](std::uint64_t ns) { now += ns; }},
                      [] { return false; },
                      [] { return true; },
                      [this] { return std::optional<std::int32_t>(front); },
                      [this] { return std::optional<std::int32_t>(front); },
                      [](const SelectionSnapshot&) { return true; },
                      [this](std::int32_t, std::uint64_t) -> std::optional<SelectionSnapshot> {
                        ++wholeReads;
                        postedBeforeWholeRead.push_back(poster->recorded.size());
                        auto snapshot = read();
                        if (focusMovesAtWholeRead && wholeReads >= *focusMovesAtWholeRead) {
                          return SelectionSnapshot{100, "", AXElement{"another field"}, AXRange{0, 0}};
                        }
                        return snapshot;
                      },
                      [this] { return now; },
                      [this](std::uint64_t ns) { now += ns; },
                      [this] { return keys; }};

  // The whole reads (the focused element found), and from which one on the focus is in another
  // field of the application.
  int wholeReads = 0;
  std::vector<std::size_t> postedBeforeWholeRead;  // the events posted before each
  std::optional<int> focusMovesAtWholeRead;
  SelectionSnapshot read() {
    take();
    if (const auto it = stalls.find(characters); it != stalls.end()) {
      now += it->second;  // the program stopped in the middle of this read
      stalls.erase(it);
      wokeAt = now;
    }
    now += 1'000'000;
    land();
    const std::int64_t from = std::min(caret, anchor);
    std::string selected;
    for (std::int64_t i = from; i < std::max(caret, anchor); ++i) selected += text[i];
    return SelectionSnapshot{100, selected, AXElement{"field"}, AXRange{from, std::max(caret, anchor) - from}};
  }

  explicit InputMethodField(const std::string& typed) {
    for (const auto character : {"a", "b", " "}) text.emplace_back(character);
    for (const char c : typed) text.emplace_back(1, c);
    caret = anchor = static_cast<std::int64_t>(text.size());
    applier.setInputMethod([](std::int32_t pid) { return pid == 100; });
    applier.keepHeldBy([this](std::uint64_t ns) {
      if (!held) return false;
      if (holdUntil != 0 && *held) {
        const std::uint64_t limit = wokeAt > holdUntil ? wokeAt + 500'000'000 : holdUntil;
        if (now > limit) {
          held = false;
          ++keys;
          take();
          land();
          apply(PostedEvent::unicode("x", 0));
          return false;
        }
        holdUntil = std::max(holdUntil, now + ns);
      }
      kept.push_back(ns);
      return *held;
    });
    poster->beforeEach = [this](std::int64_t) {
      take();
      if (const auto it = postStalls.find(characters); it != postStalls.end()) {
        now += it->second;
        postStalls.erase(it);
        wokeAt = now;
      }
      postedAt.push_back(now);
      if (onPost) onPost();
    };
  }
  // The events recorded since the last look, each with the moment it was posted.
  void take() {
    for (; seen < poster->recorded.size(); ++seen) {
      std::uint64_t due = postedAt[seen] + lag;
      bool overtakes = false;
      if (poster->recorded[seen].kind == PostedEvent::Kind::unicode) {
        overtakes = swapped && characters == *swapped + 1;
        if (const auto it = slow.find(characters++); it != slow.end()) due += it->second;
      }
      // The field takes keys in the order they came: none shows before the one before it.
      if (!pending.empty()) due = std::max(due, pending.back().first);
      pending.emplace_back(due, poster->recorded[seen]);
      const auto before = std::find_if(pending.rbegin() + 1, pending.rend(),
                                       [](const auto& p) { return p.second.kind == PostedEvent::Kind::unicode; });
      if (overtakes && before != pending.rend()) std::swap(before->second, pending.back().second);
    }
    const auto presses = std::count_if(pending.begin(), pending.end(), [](const auto& p) {
      return p.second.kind == PostedEvent::Kind::keyDown || p.second.kind == PostedEvent::Kind::unicode;
    });
    mostPending = std::max(mostPending, static_cast<std::size_t>(presses));
  }
  void land() {
    take();
    while (!pending.empty() && pending.front().first <= now) {
      apply(pending.front().second);
      pending.erase(pending.begin());
    }
  }
  void apply(const PostedEvent& e) {
    if (e.kind == PostedEvent::Kind::flagsChanged) shift = (e.flags & EventFlags::shift) != 0;
    if (e.kind == PostedEvent::Kind::keyDown && e.keyCode == vkLeftArrow) {
      if (shift && dropped == selecting++) return;
      if ((e.flags & EventFlags::control) != 0) {
        // To the start of the word before (`wordLimit` characters at most), past spaces.
        std::int64_t moved = 0;
        const auto letter = [](const std::string& c) { return std::isalpha(static_cast<unsigned char>(c[0])) != 0; };
        const auto inWord = [&](const std::string& c) { return wordSigns ? letter(c) : c != " "; };
        while (caret > 0 && !inWord(text[caret - 1])) --caret, ++moved;
        while (caret > 0 && inWord(text[caret - 1]) && (!wordLimit || moved < *wordLimit)) --caret, ++moved;
      } else {
        caret = std::max<std::int64_t>(0, caret - 1);
      }
      if (!shift) anchor = caret;
    }
    if (e.kind == PostedEvent::Kind::keyDown && e.keyCode == vkRightArrow) {
      if (shift) {
        caret = std::min(caret + 1, static_cast<std::int64_t>(text.size()));
      } else {
        caret = caret != anchor ? std::max(caret, anchor) : caret + 1;
        anchor = caret;
      }
    }
    if (e.kind == PostedEvent::Kind::unicode) {
      if (swallowedFrom && typing++ >= *swallowedFrom) return;
      const std::int64_t from = std::min(caret, anchor);
      text.erase(text.begin() + from, text.begin() + std::max(caret, anchor));
      text.insert(text.begin() + from, e.text);
      caret = anchor = from + 1;
    }
  }
  // The time passes after the applier returned, and the field shows what came meanwhile.
  void settle(std::uint64_t ns) {
    now += ns;
    land();
  }
  [[nodiscard]] std::string field() const {
    std::string all;
    for (const auto& c : text) all += c;
    return all;
  }
};

}  // namespace

TEST(TextApplier, BehindAnInputMethodEachKeyWaitsForTheOneBeforeAndTheWordComesOutWhole) {
  for (const std::int64_t keep : {0, 1}) {
    InputMethodField f("ghbdsn ");
    const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64,
                                                   keep);
    f.settle(10'000'000);
    EXPECT_TRUE(outcome.applied) << outcome.describe();
    EXPECT_EQ(f.field(), "ab привіт ");
    // Where the typing left the caret, for the keys held meanwhile to tell the field's answers to
    // them from its late answers to the typing.
    EXPECT_EQ(f.applier.typedTo(), std::optional<std::int64_t>(10));
    // Never a key pressed while the one before had not shown yet.
    EXPECT_EQ(f.mostPending, 1U);
    ASSERT_TRUE(f.applier.lastSelectionWait().has_value());
    EXPECT_EQ(f.applier.lastSelectionWait()->kind, SelectionWait::Outcome::Kind::matched);
  }
  // A shorter replacement: the caret went farther before the word was selected.
  InputMethodField f("ghbdsn ");
  const auto outcome = f.applier.replaceTrailing("ghbdsn ", "ok ", 100, {}, InjectionSubsystem::correction, 64);
  f.settle(10'000'000);
  EXPECT_TRUE(outcome.applied) << outcome.describe();
  EXPECT_EQ(f.field(), "ab ok ");
  EXPECT_EQ(f.applier.typedTo(), std::optional<std::int64_t>(10));
}

TEST(TextApplier, BehindAnInputMethodAWordOfLettersIsSelectedWithOneKeyAndMendedWhereTheFieldsWordDiffers) {
  // Each key waits for the field's answer: a word of n letters took n Shift+Left, one
  // Ctrl+Shift+Left selects it where the field's word is the word typed (a word with signs inside,
  // a chord a part where the field's words end at signs), and the selection read back is mended a
  // key at a time where it is not.
  struct Row {
    const char* what;
    const char* field;  // after "ab "
    const char* typed;
    const char* replacement;
    std::optional<std::int64_t> wordLimit;
    bool wordSigns;
    std::int64_t keep;
    std::int64_t lefts;   // selecting presses
    std::int64_t rights;  // presses of Right with Shift
    const char* expected;
  };
  const Row rows[] = {
      {"the field's word is the word", "ghbdsn", "ghbdsn", "привіт", std::nullopt, false, 0, 1, 0, "ab привіт"},
      {"a kept space stepped over first", "ghbdsn ", "ghbdsn ", "привіт ", std::nullopt, false, 1, 1, 0, "ab привіт "},
      {"the space after it replaced too", "ghbdsn ", "ghbdsn ", "привіт ", std::nullopt, false, 0, 1, 0, "ab привіт "},
      {"the field's word longer", "xghbdsn", "ghbdsn", "привіт", std::nullopt, false, 0, 1, 1, "ab xпривіт"},
      {"the field's word shorter", "ghbdsn", "ghbdsn", "привіт", 2, false, 0, 3, 0, "ab привіт"},
      {"a word ending in a sign", "ghbdsn,", "ghbdsn,", "привіт,", std::nullopt, false, 0, 1, 0, "ab привіт,"},
      {"signs inside, the field's words end at them", "gjllth;bdf.n", "gjllth;bdf.n", "поддерживают",
       std::nullopt, true, 0, 3, 0, "ab поддерживают"},
      {"a sign first, the rest a key at a time", ",skz", ",skz", "бiля", std::nullopt, true, 0, 2, 0, "ab бiля"},
      {"a later part past the word", "cx;gh", "x;gh", "чжпр", std::nullopt, true, 0, 2, 1, "ab cчжпр"},
  };
  for (const Row& row : rows) {
    InputMethodField f(row.field);
    f.wordLimit = row.wordLimit;
    f.wordSigns = row.wordSigns;
    const auto outcome =
        f.applier.replaceTrailing(row.typed, row.replacement, 100, {}, InjectionSubsystem::correction, 64, row.keep);
    f.settle(10'000'000);
    EXPECT_TRUE(outcome.applied) << row.what << ": " << outcome.describe();
    EXPECT_EQ(f.field(), row.expected) << row.what;
    EXPECT_EQ(f.mostPending, 1U) << row.what;
    const auto presses = [&](std::uint16_t key) {
      return std::count_if(f.poster->recorded.begin(), f.poster->recorded.end(), [key](const PostedEvent& e) {
        return e.kind == PostedEvent::Kind::keyDown && e.keyCode == key && (e.flags & EventFlags::shift) != 0;
      });
    };
    EXPECT_EQ(presses(vkLeftArrow), row.lefts) << row.what;
    EXPECT_EQ(presses(vkRightArrow), row.rights) << row.what;
  }
}

TEST(TextApplier, BehindAnInputMethodTheStepsReadTheFieldAloneAndAWholeReadConfirmsTheSelectionBeforeItIsTypedOver) {
  {
    InputMethodField f("ghbdsn ");
    int fieldReads = 0;
    f.applier.readFieldBy([&](const SelectionSnapshot& known, std::uint64_t) -> std::optional<SelectionSnapshot> {
      EXPECT_EQ(known.element, AXElement{"field"});
      ++fieldReads;
      return f.read();
    });
    const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64);
    f.settle(10'000'000);
    EXPECT_TRUE(outcome.applied) << outcome.describe();
    EXPECT_EQ(f.field(), "ab привіт ");
    EXPECT_EQ(f.mostPending, 1U);
    EXPECT_EQ(f.wholeReads, 2) << "the caret before, the selection before it is typed over";
    EXPECT_GE(fieldReads, 14);
  }
  {
    // That read takes its time out of Shift's settle: Shift up, then the first letter once the
    // settle has passed, not the settle and the read after it.
    InputMethodField f("ghbdsn ");
    f.applier.readFieldBy([&](const SelectionSnapshot&, std::uint64_t) { return std::optional(f.read()); });
    ASSERT_TRUE(f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64).applied);
    const auto& events = f.poster->recorded;
    const auto up = std::find_if(events.begin(), events.end(), [](const PostedEvent& e) {
      return e.kind == PostedEvent::Kind::flagsChanged && e.flags == 0;
    });
    ASSERT_NE(up, events.end());
    const auto letter = std::find_if(up, events.end(), [](const PostedEvent& e) {
      return e.kind == PostedEvent::Kind::unicode;
    });
    ASSERT_NE(letter, events.end());
    const std::uint64_t settled = f.postedAt[static_cast<std::size_t>(letter - events.begin())] -
                                  f.postedAt[static_cast<std::size_t>(up - events.begin())];
    EXPECT_GE(settled, TextApplier::modifierSettleNS);
    EXPECT_LT(settled, TextApplier::modifierSettleNS + 1'000'000);
    // So does the read of the caret before it selects: Shift goes down first, and the chord once
    // its settle has passed.
    ASSERT_FALSE(f.postedBeforeWholeRead.empty());
    EXPECT_EQ(f.postedBeforeWholeRead.front(), 1U);
    ASSERT_GE(events.size(), 2U);
    EXPECT_EQ(events[0].kind, PostedEvent::Kind::flagsChanged);
    EXPECT_EQ(events[0].flags, EventFlags::shift);
    EXPECT_EQ(events[1].keyCode, vkLeftArrow);
    const std::uint64_t first = f.postedAt[1] - f.postedAt[0];
    EXPECT_GE(first, TextApplier::modifierSettleNS);
    EXPECT_LT(first, TextApplier::modifierSettleNS + 1'000'000);
  }
  // The focus went to another field while the word was selected: nothing is typed.
  InputMethodField f("ghbdsn ");
  f.applier.readFieldBy([&](const SelectionSnapshot&, std::uint64_t) { return std::optional(f.read()); });
  f.focusMovesAtWholeRead = 2;
  const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64);
  f.settle(10'000'000);
  EXPECT_EQ(outcome, ApplyOutcome::refused(K::selectionUnverified));
  EXPECT_EQ(f.field(), "ab ghbdsn ");
}

TEST(TextApplier, BehindAnInputMethodACaretReadJustBeforeStandsForTheRoutesOwn) {
  // The caller read the word before the caret with the user's keys held: the route makes no read
  // of its own before it selects (Shift down, the chord once its settle has passed), and the
  // read is taken by that one replacement only. A read of another process's field is no caret of
  // this one.
  struct Row {
    const char* what;
    std::int32_t pid;
    bool applied;
  };
  for (const Row& row : {Row{"this field", 100, true}, Row{"another process's field", 200, false}}) {
    InputMethodField f("ghbdsn ");
    f.applier.readFieldBy([&](const SelectionSnapshot&, std::uint64_t) { return std::optional(f.read()); });
    f.applier.caretReadBy(SelectionSnapshot{row.pid, "", AXElement{"field"}, AXRange{10, 0}});
    const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64);
    f.settle(10'000'000);
    EXPECT_FALSE(f.shift) << row.what;
    if (!row.applied) {
      EXPECT_EQ(outcome, ApplyOutcome::refused(K::targetChanged)) << row.what;
      EXPECT_EQ(f.field(), "ab ghbdsn ") << row.what;
      continue;
    }
    ASSERT_TRUE(outcome.applied) << outcome.describe();
    EXPECT_EQ(f.field(), "ab привіт ");
    EXPECT_EQ(f.wholeReads, 1) << "only the one that confirms the selection";
    const auto& events = f.poster->recorded;
    ASSERT_GE(events.size(), 2U);
    EXPECT_EQ(events[0].flags, EventFlags::shift);
    EXPECT_EQ(events[1].keyCode, vkLeftArrow);
    EXPECT_GE(f.postedAt[1] - f.postedAt[0], TextApplier::modifierSettleNS);
    // The next replacement reads for itself.
    f.text = {"a", "b", " ", "c", "d", "s", " "};
    f.caret = f.anchor = 7;
    f.wholeReads = 0;
    ASSERT_TRUE(f.applier.replaceTrailing("cds ", "світ ", 100, {}, InjectionSubsystem::correction, 64).applied);
    EXPECT_EQ(f.wholeReads, 2);
  }
}

TEST(TextApplier, BehindAnInputMethodASelectionThatComesOutShortLeavesTheWordWholeAndUnapplied) {
  InputMethodField f("ghbdsn ");
  f.wordLimit = 2;  // Ctrl+Shift+Left selects «n », Shift+Left goes on a key at a time
  f.dropped = 2;
  const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64);
  f.settle(10'000'000);
  EXPECT_EQ(outcome, ApplyOutcome::refused(K::selectionUnverified));
  EXPECT_EQ(f.field(), "ab ghbdsn ");
  EXPECT_EQ(f.caret, f.anchor) << "nothing stays selected";
  EXPECT_FALSE(f.shift) << "Shift is let go of";
  EXPECT_EQ(f.applier.typedTo(), std::nullopt) << "the caret let go of, not read back";
}

TEST(TextApplier, BehindAnInputMethodASelectedWordWhoseTypingWouldShowTooLateIsLetGoOf) {
  // Asked once the word is selected, with what typing the replacement is still expected to take
  // (a key a character at the field's pace, and a read): not in time, nothing is typed, and the
  // selection and Shift are let go of, the field showing it before the user's keys go back (a
  // selection still standing then, the first of them typed over the word).
  for (const bool inTime : {true, false}) {
    InputMethodField f("ghbdsn ");
    f.lag = 40'000'000;
    std::vector<std::uint64_t> asked;
    f.applier.typeInTimeBy([&](std::uint64_t remaining) {
      asked.push_back(remaining);
      return inTime;
    });
    const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64);
    const std::uint64_t returnedAt = f.now;
    f.settle(10'000'000);
    ASSERT_EQ(asked.size(), 1U) << inTime;
    EXPECT_GE(asked.front(), 7 * f.lag) << "seven keys to type, each shown after its lag";
    if (inTime) {
      EXPECT_TRUE(outcome.applied) << outcome.describe();
      EXPECT_EQ(f.field(), "ab привіт ");
      continue;
    }
    EXPECT_EQ(outcome, ApplyOutcome::refused(K::slowField));
    EXPECT_EQ(f.field(), "ab ghbdsn ");
    EXPECT_EQ(f.caret, f.anchor) << "nothing stays selected";
    EXPECT_LE(f.postedAt.back() + f.lag, returnedAt) << "the selection let go of before the applier returned";
    EXPECT_EQ(f.caret, 10) << "the caret where it was";
    EXPECT_FALSE(f.shift);
    EXPECT_EQ(f.applier.typedTo(), std::nullopt);
  }
}

TEST(TextApplier, BehindAnInputMethodTheProgramStoppedInItsWaitIsNotTakenForTheFieldsPace) {
  // The program stopped for 2 s while it selected a word (a debugger, a suspended laptop): the
  // word is replaced once it wakes, and the next one is expected to take what the field takes,
  // not 2 s a key (every word for half a minute after was left as typed, "shownAfter=26s"). A
  // field as slow as that of its own is still taken for slow.
  struct Case {
    std::uint64_t stall;
    std::uint64_t lag;
    bool slow;
  };
  for (const Case c : {Case{2'000'000'000, 3'000'000, false}, Case{0, 150'000'000, true}}) {
    InputMethodField f("ghbdsn ");
    f.lag = c.lag;
    if (c.stall > 0) f.stalls[0] = c.stall;
    const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64);
    f.settle(10'000'000);
    ASSERT_TRUE(outcome.applied) << outcome.describe();
    const auto next = f.applier.expectedReplacingNS("cdsn ", "світ ", 100, 0);
    ASSERT_TRUE(next);
    if (c.slow) {
      EXPECT_GT(*next, 600'000'000U) << "six keys at 150 ms";
    } else {
      EXPECT_LT(*next, 300'000'000U) << "the field itself answered in a few ms";
    }
  }
}

TEST(TextApplier, BehindAnInputMethodAnotherApplicationComingForwardMidWayNeverLeavesShiftDown) {
  // The window closed, or another came forward, while the word was being selected: what follows
  // is refused, but Shift, pressed for the selection, goes up wherever the keyboard now types;
  // held down, every key after it came out in capitals and every word was refused.
  for (const int atPost : {0, 1, 2}) {
    InputMethodField f("ghbdsn ");
    int posts = 0;
    f.onPost = [&] {
      if (++posts == atPost + 1) f.front = 200;
    };
    const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64);
    f.settle(10'000'000);
    EXPECT_FALSE(outcome.applied) << atPost;
    EXPECT_FALSE(f.shift) << "Shift let go of, another application in front after post " << atPost;
    EXPECT_EQ(f.field(), "ab ghbdsn ") << atPost;
  }
}

TEST(TextApplier, BehindAnInputMethodASelectionIsTypedOverAKeyAtATime) {
  InputMethodField f("ghbdsn");
  f.anchor = 3;  // "ghbdsn" selected, as the hot key on a selection finds it
  const auto outcome = f.applier.replaceSelection(
      "привіт", SelectionSnapshot{100, "ghbdsn", AXElement{"field"}, AXRange{3, 6}});
  f.settle(10'000'000);
  EXPECT_TRUE(outcome.applied) << outcome.describe();
  EXPECT_EQ(f.field(), "ab привіт");
  EXPECT_EQ(f.mostPending, 1U);
}

TEST(TextApplier, BehindAnInputMethodTypingStoppedPartWayIsTakenBackWhileTheKeysAreHeld) {
  struct Row {
    const char* what;
    std::map<int, std::uint64_t> slow;  // characters of the replacement shown late
    ApplyOutcome outcome;
    const char* field;
    std::optional<int> swapped;
  };
  const Row rows[] = {
      // The third and fourth letters show 1.2 s late: two keys not shown in time stop the
      // typing, and what it had typed goes once the field shows it.
      {"a field that stops showing keys part-way", {{2, 1'200'000'000}}, ApplyOutcome::refused(K::typingUndone),
       "ab ghbdsn ", std::nullopt},
      // The third letter shows 2.5 s late, and the fourth after it: the take-back waits for both
      // before it selects (selected from where the field first showed the caret, the late letters
      // came into the selection: «привсвіт»).
      {"letters shown seconds late", {{2, 2'500'000'000}}, ApplyOutcome::refused(K::typingUndone), "ab ghbdsn ", std::nullopt},
      // The take-back's own letters show seconds late too: it waits for them rather than leave
      // the word in part.
      {"the original typed again shown late", {{2, 1'200'000'000}, {6, 2'500'000'000}},
       ApplyOutcome::refused(K::typingUndone), "ab ghbdsn ", std::nullopt},
      // The third letter, late, shows after the fourth: what the take-back selects is the
      // program's own all the same.
      {"letters taken out of order", {{2, 1'200'000'000}}, ApplyOutcome::refused(K::typingUndone), "ab ghbdsn ", 2},
      // The last letter shows late, past its ceiling: the word is whole.
      {"a last letter shown late", {{6, 700'000'000}}, ApplyOutcome::appliedWith(0), "ab привіт ", std::nullopt},
  };
  for (const Row& row : rows) {
    for (const std::int64_t keep : {0, 1}) {
      InputMethodField f("ghbdsn ");
      f.held = true;
      f.slow = row.slow;
      f.swapped = row.swapped;
      const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction,
                                                     64, keep);
      f.settle(2'000'000'000);
      EXPECT_EQ(outcome.applied, row.outcome.applied) << row.what << " keep " << keep << ": " << outcome.describe();
      if (!row.outcome.applied) {
        EXPECT_EQ(outcome, row.outcome) << row.what << " keep " << keep;
      }
      EXPECT_EQ(f.field(), row.field) << row.what << " keep " << keep;
      EXPECT_EQ(f.caret, f.anchor) << row.what << ": nothing stays selected";
      EXPECT_EQ(f.caret, static_cast<std::int64_t>(f.text.size())) << row.what << ": the caret where it was";
      EXPECT_EQ(f.applier.typedTo(), std::optional<std::int64_t>(f.caret)) << row.what << " keep " << keep;
      EXPECT_FALSE(f.shift) << row.what;
      EXPECT_LE(f.mostPending, 2U) << row.what << ": a key not shown in time, and the next";
    }
  }
}

TEST(TextApplier, BehindAnInputMethodTheHoldIsKeptOnAndAHeldKeyStopsNothing) {
  // The user types on during the replacement: their key is held and reaches nothing yet.
  for (const bool held : {true, false}) {
    InputMethodField f("ghbdsn ");
    f.held = held;
    f.onPost = [&f] {
      if (f.characters == 3) f.keys = 1;
    };
    const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64);
    f.settle(10'000'000);
    if (held) {
      EXPECT_TRUE(outcome.applied) << outcome.describe();
      EXPECT_EQ(f.field(), "ab привіт ");
      ASSERT_FALSE(f.kept.empty()) << "the hold is kept on while the applier types";
      EXPECT_GE(*std::min_element(f.kept.begin(), f.kept.end()), TextApplier::stepCeilingNS);
    } else {
      // Unheld, the key stops the typing; what it typed goes again.
      EXPECT_EQ(outcome, ApplyOutcome::refused(K::typingUndone));
      EXPECT_EQ(f.field(), "ab ghbdsn ");
    }
    EXPECT_EQ(f.caret, f.anchor);
  }
}

TEST(TextApplier, BehindAnInputMethodASelectionTypedOverPartWayComesBack) {
  // The hot keys' correction and transform of a selection: stopped part-way, the selected text
  // stands as it was, never a part of the result.
  InputMethodField f("aGVsbG8=");
  f.held = true;
  f.anchor = 3;
  f.slow = {{2, 1'500'000'000}};
  const auto outcome = f.applier.replaceSelection(
      "hello", SelectionSnapshot{100, "aGVsbG8=", AXElement{"field"}, AXRange{3, 8}});
  f.settle(2'000'000'000);
  EXPECT_EQ(outcome, ApplyOutcome::refused(K::typingUndone)) << outcome.describe();
  EXPECT_EQ(f.field(), "ab aGVsbG8=");
  EXPECT_EQ(f.caret, f.anchor);
}

TEST(TextApplier, BehindAnInputMethodASelectionLeftShortIsLetGoOf) {
  // A refused undo: the selection came out short and the user pressed a key meanwhile. Held, it
  // must not find part of the text selected once it goes; unheld, a key that has not reached the
  // field yet (or a modifier's, which types nothing) left the selection standing for the next one
  // to replace («к справи? Ми ходимо до хати.» stayed selected).
  for (const std::optional<bool> held : {std::optional<bool>(true), std::optional<bool>()}) {
    InputMethodField f("ghbdsn ");
    f.held = held;
    f.wordLimit = 2;
    f.dropped = 2;
    f.onPost = [&f] {
      if (f.selecting > 0) f.keys = 1;  // once part of the word is selected
    };
    const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64);
    f.settle(10'000'000);
    EXPECT_FALSE(outcome.applied) << "held " << held.has_value();
    EXPECT_EQ(f.field(), "ab ghbdsn ") << "held " << held.has_value();
    EXPECT_EQ(f.caret, f.anchor) << "held " << held.has_value() << ": nothing stays selected";
    EXPECT_FALSE(f.shift);
  }
}

TEST(TextApplier, BehindAnInputMethodAProgramHeldUpGivesTheFieldItsTimeOnceBack) {
  // Stopped for seconds right after it posted a letter, twice, each letter then showing 300 ms
  // after the program woke: no letter is taken for one not shown, and the word comes out whole.
  InputMethodField f("ghbdsn ");
  f.held = true;
  f.slow = {{2, 3'300'000'000}, {3, 3'300'000'000}};
  f.stalls = {{3, 3'000'000'000}, {4, 3'000'000'000}};
  const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64);
  f.settle(10'000'000);
  EXPECT_TRUE(outcome.applied) << outcome.describe();
  EXPECT_EQ(f.field(), "ab привіт ");
  EXPECT_EQ(f.mostPending, 1U);
}

TEST(TextApplier, BehindAnInputMethodAProgramWokenPastItsHoldKeepsItOnWhileTheFieldCatchesUp) {
  // Stopped for 3 s right after it typed a letter of a selection's replacement, past the hold's
  // limit, the letter showing 600 ms after it woke: the hold's grace from the wake must not run
  // out while the program waits for the letter, or the key the user typed meanwhile goes into
  // the middle of the text («xh» for a transform).
  InputMethodField f("aGVsbG8=");
  f.held = true;
  f.anchor = 3;
  f.holdUntil = f.now + 1'000'000'000;
  f.stalls = {{3, 3'000'000'000}};
  f.slow = {{2, 3'600'000'000}};
  const auto outcome = f.applier.replaceSelection(
      "hello", SelectionSnapshot{100, "aGVsbG8=", AXElement{"field"}, AXRange{3, 8}});
  f.settle(10'000'000);
  EXPECT_TRUE(outcome.applied) << outcome.describe();
  EXPECT_EQ(f.field(), "ab hello");
  EXPECT_EQ(f.keys, 0U) << "the user's key still held";
}

TEST(TextApplier, BehindAnInputMethodAProgramHeldUpAsItTypedALetterKeepsTheHoldOnOnceWoken) {
  // Stopped for 3 s as it typed the third letter of the replacement (the hold kept on just
  // before), past the hold's limit, the letter showing 600 ms after it woke: the hold's grace
  // from the wake must not run out while the program waits for the letter («пcdsn » for
  // «ghbdsn cdsn »); and the stop is not the field's pace.
  InputMethodField f("ghbdsn ");
  f.held = true;
  f.holdUntil = f.now + 1'000'000'000;
  f.postStalls = {{2, 3'000'000'000}};
  f.slow = {{2, 600'000'000}};
  const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64);
  f.settle(10'000'000);
  EXPECT_TRUE(outcome.applied) << outcome.describe();
  EXPECT_EQ(f.field(), "ab привіт ");
  EXPECT_EQ(f.keys, 0U) << "the user's key still held";
  EXPECT_LT(f.applier.expectedReplacingNS("ghbdsn ", "привіт ", 100, 0).value_or(0), 600'000'000U);
}

TEST(TextApplier, BehindAnInputMethodKeysThatNeverShowLeaveTheWordUnconfirmed) {
  // The input method shows the first two characters of the replacement and swallows the rest:
  // the word stands replaced in part, and the applier says so rather than that it applied.
  InputMethodField f("ghbdsn ");
  f.swallowedFrom = 2;
  const auto outcome = f.applier.replaceTrailing("ghbdsn ", "привіт ", 100, {}, InjectionSubsystem::correction, 64);
  f.now += 10'000'000;
  f.land();
  EXPECT_EQ(outcome, ApplyOutcome::refused(K::typingUnconfirmed));
  EXPECT_EQ(f.field(), "ab пр");
  // The typing stops after a second key that did not show, not at the end of the word: its fifth
  // character never goes.
  EXPECT_TRUE(std::none_of(f.poster->recorded.begin(), f.poster->recorded.end(), [](const PostedEvent& e) {
    return e.kind == PostedEvent::Kind::unicode && e.text == "т";
  }));

  // Only the last character not shown: nothing after it could confirm it.
  InputMethodField last("ghbdsn");
  last.swallowedFrom = 5;
  EXPECT_EQ(last.applier.replaceTrailing("ghbdsn", "привіт", 100, {}, InjectionSubsystem::correction, 64),
            ApplyOutcome::refused(K::typingUnconfirmed));
}
