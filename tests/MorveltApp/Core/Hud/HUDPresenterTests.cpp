// Showing a correction at the caret: the anchor from the caret ladder, the chords per kind,
// the spoken sentence, and the caret watch that dismisses the plate and ends with it.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <new>

#include "MorveltApp/Core/Hud/HUDPresenter.h"
#include "MorveltApp/Core/Hud/InMemoryCorrectionHUDView.h"
#include "MorveltApp/Core/ScreenRectPrinter.h"
#include "Platform/Accessibility/InMemoryCaretEventSource.h"
#include "Platform/Accessibility/InMemoryCaretReader.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Session/InMemoryAppearanceSource.h"

namespace morvelt::app {
namespace {

using namespace std::chrono_literals;
using Kind = CorrectionHUDModel::Kind;
using Reason = CorrectionHUDController::DismissReason;

// Joins the real locator, announcer, observer and display to in-memory ends, so a single show()
// can be followed from the caret reading to the plate, the speech and the caret watch. The chords
// are read through callbacks, so a test sets a binding before show() and sees it on the plate.
class HUDPresenterTest : public ::testing::Test {
 protected:
  InMemoryMainLoop loop;
  InMemoryClock clock;
  InMemoryCorrectionHUDView view;
  InMemoryAppearanceSource desktop;
  AppearanceTraits traits{loop, desktop};
  InMemoryCaretReader reader;
  // The height of 800 turns the reader's top-left coordinates into bottom-left ones: 800 - 384 -
  // 16 = 400.
  CaretLocator locator{reader, [] { return 800.0; }};
  bool readerRunning = false;
  std::vector<std::pair<std::string, SpeechPriority>> spoken;
  AccessibilityAnnouncer announcer{loop, [this] { return readerRunning; },
                                   [this](const std::string& s, SpeechPriority p) { spoken.emplace_back(s, p); }};
  InMemoryCaretEventSource events;
  CaretObserver observer{loop, events};
  // Built without a screen reader callback, so the applied plate keeps its plain 2.5 s dwell in
  // these tests.
  CorrectionHUDController hud{loop, clock, view, traits};
  std::optional<HotkeyBinding> undoBinding;
  std::optional<HotkeyBinding> neverCorrectBinding;
  int releases = 0;
  // The callbacks give the undo chord, the correct chord and the never-correct chord, followed by
  // the release of the never-correct offer. The correct chord is deliberately unbound here, so its
  // default is what appears. The last argument gives the status item's frame, used when no caret
  // is found.
  HUDPresenter presenter{locator,
                         hud,
                         announcer,
                         observer,
                         {[this] { return undoBinding; }, [] { return std::optional<HotkeyBinding>(); },
                          [this] { return neverCorrectBinding; }, [this] { ++releases; }},
                         [] {
                           return ScreenRect{1216, 756, 24, 20};
                         }};
  std::vector<Reason> dismissed;

  void SetUp() override {
    view.fixedSize = HUDGeometry::Size{200, 50};
    hud.setOnDismiss([this](Reason r) { dismissed.push_back(r); });
    // An empty selection at index 3. The bounds are stored under the same index, so the locator
    // can find them.
    reader.range = CaretRange{3, 0};
    reader.setBounds(3, AXRect{600, 384, 8, 16});  // top-left coordinates: bottom-left y 400
  }
};

// The never-correct chord is on this plate, so its offer has to stay open and releases stays at 0.
TEST_F(HUDPresenterTest, AnAppliedCorrectionShowsUnderTheCaretWithItsChords) {
  neverCorrectBinding = HotkeyBinding{45, HotkeyBinding::shift | HotkeyBinding::command};
  presenter.show(Kind::applied, "ghbdsn", "привіт", "", 4242, "org.example.Editor");
  EXPECT_EQ(reader.lastPID, 4242);
  ASSERT_TRUE(hud.isVisible());
  EXPECT_EQ(presenter.lastAnchor()->source, CaretAnchor::Source::boundsForRangeAhead);
  EXPECT_EQ(view.last().frame, (ScreenRect{504, 344, 200, 50}));
  EXPECT_EQ(hud.model()->undoChord, HUDPresenter::defaultUndoChord) << "the default without a bound chord";
  EXPECT_EQ(view.last().plate.chords, "Ctrl+Alt+Z — undo   ·   Shift+Super+N — never correct this word");
  EXPECT_EQ(releases, 0);
  EXPECT_TRUE(spoken.empty()) << "nothing is spoken without a screen reader";
}

TEST_F(HUDPresenterTest, OffersNameTheCorrectChordAndCloseTheNeverCorrectOffer) {
  neverCorrectBinding = HotkeyBinding{45, HotkeyBinding::shift | HotkeyBinding::command};
  undoBinding = HotkeyBinding{6, HotkeyBinding::command};
  presenter.show(Kind::hint, "ghbdsn ", "привіт ", "", 1, "");
  // A hint carries the correct chord in the undoChord field, even though an undo chord is bound
  // here.
  EXPECT_EQ(hud.model()->undoChord, HUDPresenter::defaultCorrectChord);
  // The never-correct chord is bound but left off, because a hint has no correction to make an
  // exception for. The offer is released in the same show(), so the chord does not stay live
  // without a plate that names it.
  EXPECT_EQ(hud.model()->exceptionChord, std::nullopt);
  EXPECT_EQ(releases, 1);
  presenter.show(Kind::refused, "", "", "the caret could not be found", 1, "");
  // A refusal has nothing to undo or accept, so it shows no chord at all.
  EXPECT_EQ(hud.model()->undoChord, std::nullopt);
  EXPECT_EQ(view.last().plate.title, "the caret could not be found");
  EXPECT_EQ(releases, 2);
}

TEST_F(HUDPresenterTest, CutsTheTextsButNotTheMessage) {
  const std::string longText(40, 'x');
  presenter.show(Kind::appliedNoUndo, "a\nb", longText, "", 1, "");
  EXPECT_EQ(hud.model()->before, "a⏎b");
  // The 40 characters are cut to 28 plus an ellipsis. A line break becomes a visible mark, which
  // keeps the plate's title on one line.
  EXPECT_EQ(hud.model()->after, std::string(28, 'x') + "…");
  presenter.show(Kind::refused, "", "", longText, 1, "");
  // The message tells the user why nothing happened, so it is kept whole at the same length of 40.
  EXPECT_EQ(hud.model()->message, longText);
}

TEST_F(HUDPresenterTest, SpeaksThePlateAtHighPriorityWhileAScreenReaderRuns) {
  readerRunning = true;
  presenter.show(Kind::applied, "ghbdsn", "привіт", "", 1, "");
  ASSERT_EQ(spoken.size(), 1U);
  // The chord is spelled out in words for speech, unlike the "Ctrl+Alt+Z" on the plate. It arrives
  // during show(), without running the loop.
  EXPECT_EQ(spoken[0].first, "Morvelt corrected “ghbdsn” to “привіт”. Control-Alt-Z to undo.");
  EXPECT_EQ(spoken[0].second, SpeechPriority::high);
}

TEST_F(HUDPresenterTest, TheTargetsCaretMovingDismissesThePlateAndEndsTheWatch) {
  presenter.show(Kind::applied, "ghbdsn", "привіт", "", 77, "");
  EXPECT_EQ(events.active(), 1U);
  EXPECT_EQ(events.emit(77, "object:text-caret-moved"), 1);
  EXPECT_TRUE(hud.isVisible()) << "the event reaches the plate on the main loop";
  loop.runPending();
  EXPECT_FALSE(hud.isVisible());
  EXPECT_EQ(dismissed, std::vector<Reason>{Reason::caretMoved});
  // Dismissing the plate also removes the listener, so later caret events have nothing to reach.
  EXPECT_EQ(events.active(), 0U);

  presenter.show(Kind::applied, "ghbdsn", "привіт", "", 77, "");
  // The same watch reports the window losing focus, with a reason of its own.
  events.emit(77, "window:deactivate");
  loop.runPending();
  EXPECT_EQ(dismissed.back(), Reason::appSwitched);
}

TEST_F(HUDPresenterTest, TheWatchEndsWhenThePlateGoesForAnyOtherReason) {
  presenter.show(Kind::applied, "ghbdsn", "привіт", "", 77, "");
  EXPECT_EQ(events.active(), 1U);
  loop.advance(2500ms);
  EXPECT_EQ(events.active(), 0U) << "the dwell's end removes the listeners";
  // The observer must also forget the pid, not just drop its event listeners.
  EXPECT_EQ(observer.watching(), std::nullopt);

  presenter.show(Kind::applied, "ghbdsn", "привіт", "", 77, "");
  events.emit(77, "object:text-caret-moved");  // queued on the main loop
  hud.tearDown();
  loop.runPending();
  // Tear-down reports no reason, so the list still holds just the first plate's expiry. A second
  // entry would mean the queued event had acted on a plate already gone.
  EXPECT_EQ(dismissed, std::vector<Reason>{Reason::dwellExpired}) << "a late event finds nothing to dismiss";
}

TEST_F(HUDPresenterTest, APlateOutlivesThePresenterThatShowedIt) {
  // The application's fields go in this order when it quits with a plate on screen: the
  // presenter first, then the display, whose plate still holds the caret watch.
  alignas(HUDPresenter) std::array<std::byte, sizeof(HUDPresenter)> storage{};
  // Built in a plain byte buffer so that the test can end the presenter's life and then overwrite
  // its memory. The callbacks are left empty, so show() also has to cope without them.
  auto* shortLived = new (storage.data()) HUDPresenter(locator, hud, announcer, observer, {}, {});
  shortLived->show(Kind::applied, "ghbdsn", "привіт", "", 77, "");
  events.emit(77, "object:text-caret-moved");  // queued on the main loop
  // Nothing destroys an object placed in a byte array by itself, so the destructor is called by
  // hand. It must run before the fill, which would otherwise wreck a live object.
  shortLived->~HUDPresenter();
  storage.fill(std::byte{0xA5});  // what freed memory may hold
  // The queued event runs only now. A handler that still pointed into the presenter would read the
  // 0xA5 bytes instead of values that happen to survive.
  loop.runPending();
  EXPECT_EQ(dismissed, std::vector<Reason>{Reason::caretMoved}) << "the watch still reaches the display";
  // Second round, reusing the buffer: this time no event comes and tear-down ends the plate, which
  // must drop the watch without going through the dead presenter.
  shortLived = new (storage.data()) HUDPresenter(locator, hud, announcer, observer, {}, {});
  shortLived->show(Kind::applied, "ghbdsn", "привіт", "", 77, "");
  shortLived->~HUDPresenter();
  storage.fill(std::byte{0xA5});
  hud.tearDown();
  EXPECT_EQ(events.active(), 0U);
  EXPECT_EQ(observer.watching(), std::nullopt);
}

TEST_F(HUDPresenterTest, WithoutAnyCaretThePlateGoesToTheStatusItem) {
  // Assigned in place, because the locator was built on this very object. The fresh reader has
  // neither a range nor bounds to offer.
  reader = InMemoryCaretReader{};
  presenter.show(Kind::applied, "a", "b", "", 1, "");
  EXPECT_EQ(presenter.lastAnchor()->source, CaretAnchor::Source::statusItem);
  // Centred under the item, x would be 1216 + 12 - 100 = 1128, which is too far right and is
  // pulled back to 1280 - 8 - 200 = 1072. The height is 756 - 6 - 50 = 700.
  EXPECT_EQ(view.last().frame, (ScreenRect{1072, 700, 200, 50})) << "below the status item, 8 inside the right edge";
}

}  // namespace
}  // namespace morvelt::app
