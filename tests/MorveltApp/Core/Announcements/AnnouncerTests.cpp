// What screen reader users hear, and when.

#include <gtest/gtest.h>

#include "MorveltApp/Core/Announcements/AccessibilityAnnouncer.h"
#include "MorveltApp/Core/Announcements/Announcement.h"
#include "MorveltApp/Core/Announcements/SpokenChord.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "Platform/Accessibility/InMemoryScreenReaderStatus.h"
#include "Platform/Accessibility/InMemorySpeechOutput.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::app {
namespace {

using namespace std::chrono_literals;
using Kind = CorrectionHUDModel::Kind;
using Spoken = InMemorySpeechOutput::Spoken;
// The first number is a key code, not a character: the expectations below spell 6 as Z, 40 as K,
// 45 as N and 49 as Space.
constexpr HotkeyBinding ctrlAltZ{6, HotkeyBinding::control | HotkeyBinding::option};
constexpr HotkeyBinding ctrlAltK{40, HotkeyBinding::control | HotkeyBinding::option};
constexpr HotkeyBinding shiftSuperN{45, HotkeyBinding::shift | HotkeyBinding::command};

TEST(SpokenChord, SaysTheModifiersInTheDesktopsOrderThenTheKey) {
  EXPECT_EQ(SpokenChord::spell(ctrlAltZ), "Control-Alt-Z");
  // 0x1B00 carries all four modifiers at once, so this one row fixes their complete spoken order.
  EXPECT_EQ(SpokenChord::spell(HotkeyBinding{49, 0x1B00}), "Control-Alt-Shift-Super-Space");
  // A key code without a known name is spoken as "?", and its modifiers are still said.
  EXPECT_EQ(SpokenChord::spell(HotkeyBinding{200, HotkeyBinding::command}), "Super-?");
}

TEST(Announcement, CorrectionSentencesPerKind) {
  // The chords are optional, and a missing one drops its sentence. The appliedNoUndo rows do pass
  // an undo chord, yet it must not be spoken. A non-empty message replaces the whole appliedNoUndo
  // sentence, but for a refusal it is appended to the fixed opening. Spaces inside the quoted
  // words are kept, as the hint row shows.
  const std::pair<CorrectionHUDModel, std::string> rows[] = {
      {{Kind::applied, "ghbdsn", "привіт", "", ctrlAltZ, std::nullopt},
       "Morvelt corrected “ghbdsn” to “привіт”. Control-Alt-Z to undo."},
      {{Kind::applied, "ghbdsn", "привіт", "", ctrlAltZ, shiftSuperN},
       "Morvelt corrected “ghbdsn” to “привіт”. Control-Alt-Z to undo. Shift-Super-N to never correct this word."},
      {{Kind::applied, "a", "b", "", std::nullopt, shiftSuperN},
       "Morvelt corrected “a” to “b”. Shift-Super-N to never correct this word."},
      {{Kind::hint, "ghbdsn ", "привіт ", "", ctrlAltK, std::nullopt},
       "Morvelt offers to correct “ghbdsn ” to “привіт ”. Control-Alt-K to correct."},
      {{Kind::appliedNoUndo, "a", "b", "", ctrlAltZ, std::nullopt}, "Morvelt changed “a” to “b”."},
      {{Kind::appliedNoUndo, "a", "b", "The queue is done", ctrlAltZ, shiftSuperN}, "The queue is done"},
      {{Kind::refused, "", "", "", std::nullopt, std::nullopt}, "Morvelt did not change the text. "},
      {{Kind::refused, "", "", "nothing selected", std::nullopt, std::nullopt},
       "Morvelt did not change the text. nothing selected"},
  };
  for (const auto& [model, sentence] : rows) EXPECT_EQ(Announcement::correction(model), sentence) << model.kind;
}

TEST(Announcement, SearchAndPasteSentences) {
  EXPECT_EQ(Announcement::searchResults(0), "Nothing found");
  EXPECT_EQ(Announcement::searchResults(3), "3 results");
  using R = clip::PasteDegradeReason;
  EXPECT_EQ(Announcement::pasteOutcome(clip::PasteOutcome::pastedOutcome()), "Pasted");
  // Without a key in the outcome the sentence falls back to Ctrl+V.
  EXPECT_EQ(Announcement::pasteOutcome(clip::PasteOutcome::copiedOnly(R::secureInput)),
            "A password field is active. Copied — press Ctrl+V");
  EXPECT_EQ(Announcement::pasteOutcome(clip::PasteOutcome::copiedOnly(R::modifiersHeld)),
            "Keys still held. Copied — press Ctrl+V");
  // The key the target pastes with: xterm takes Shift+Insert, a terminal Ctrl+Shift+V.
  const clip::PasteKey shiftInsert{clip::PasteKeyResolver::insertKey, EventFlags::shift,
                                   clip::PasteKey::Source::hostMenu, true};
  EXPECT_EQ(Announcement::pasteOutcome(clip::PasteOutcome::copiedOnly(R::secureInput, shiftInsert)),
            "A password field is active. Copied — press Shift+Insert");
  const clip::PasteKey terminal{clip::PasteKeyResolver::qwertyV,
                                clip::PasteKeyResolver::commandFlags | EventFlags::shift,
                                clip::PasteKey::Source::hostMenu};
  EXPECT_EQ(Announcement::pasteOutcome(clip::PasteOutcome::copiedOnly(R::modifiersHeld, terminal)),
            "Keys still held. Copied — press Ctrl+Shift+V");
  // Walks the full list of reasons, so a newly listed reason that yields an empty sentence fails
  // here.
  for (R reason : clip::allPasteDegradeReasons) {
    EXPECT_FALSE(Announcement::pasteOutcome(clip::PasteOutcome::copiedOnly(reason)).empty());
  }
}

TEST(Announcement, SentencesInUkrainian) {
  test::UkrainianMessages uk;
  // Stops the test at once if the Ukrainian messages cannot be used, because the expectations
  // below all depend on them.
  ASSERT_TRUE(uk.ok());
  EXPECT_EQ(Announcement::correction({Kind::applied, "ghbdsn", "привіт", "", ctrlAltZ, shiftSuperN}),
            "Morvelt виправив «ghbdsn» на «привіт». Контрол-Альт-Z, щоб скасувати. Шифт-Супер-N, щоб ніколи не "
            "виправляти це слово.");
  EXPECT_EQ(Announcement::correction({Kind::hint, "ghbdsn", "привіт", "", ctrlAltK, std::nullopt}),
            "Morvelt пропонує виправити «ghbdsn» на «привіт». Контрол-Альт-K, щоб виправити.");
  // Ukrainian has several plural forms, and 5 takes a different one from 1 or 2, so this also
  // exercises the plural choice.
  EXPECT_EQ(Announcement::searchResults(5), "5 результатів");
  for (auto reason : clip::allPasteDegradeReasons) {
    // The lambda runs on the spot: it unsets LANGUAGE, takes the English sentence and switches
    // back to Ukrainian before the comparison. Equal sentences would mean that the reason has no
    // translation.
    const auto english = [&] {
      unsetenv("LANGUAGE");
      auto s = Announcement::pasteOutcome(clip::PasteOutcome::copiedOnly(reason));
      setenv("LANGUAGE", "uk", 1);
      return s;
    }();
    EXPECT_NE(Announcement::pasteOutcome(clip::PasteOutcome::copiedOnly(reason)), english) << english;
  }
}

// Gives the announcer an in-memory loop, screen reader status and speech output. It is built from
// these three members, so it must stay declared after them; it is then also destroyed before them.
// Time moves only when a test advances the loop.
class AnnouncerTest : public ::testing::Test {
 protected:
  InMemoryMainLoop loop;
  InMemoryScreenReaderStatus screenReader;
  InMemorySpeechOutput speech;
  AccessibilityAnnouncer announcer{loop, screenReader, speech};
};

TEST_F(AnnouncerTest, SpeaksOnlyWhileAScreenReaderRuns) {
  announcer.announceCorrection({Kind::applied, "a", "b", "", ctrlAltZ, std::nullopt});
  announcer.announcePasteOutcome(clip::PasteOutcome::pastedOutcome());
  announcer.announce("hello", SpeechPriority::high);
  EXPECT_TRUE(speech.spoken().empty());
  // What was announced before this point must be dropped, not held back: the list checked below
  // has only the two later sentences, without "hello".
  screenReader.set(true);
  EXPECT_TRUE(announcer.isVoiceOverRunning());
  announcer.announceCorrection({Kind::applied, "a", "b", "", ctrlAltZ, std::nullopt});
  announcer.announcePasteOutcome(clip::PasteOutcome::pastedOutcome());
  EXPECT_EQ(speech.spoken(),
            (std::vector<Spoken>{{"Morvelt corrected “a” to “b”. Control-Alt-Z to undo.", SpeechPriority::high},
                                 {"Pasted", SpeechPriority::high}}));
}

TEST_F(AnnouncerTest, OfABurstOfSearchesOnlyTheLastCountIsSpokenAfterAQuietMoment) {
  screenReader.set(true);
  // The counts come at 0, 100 and 200 ms, and each one restarts a wait of 300 ms. At 499 ms
  // nothing has been spoken; one millisecond later the last count is, in the singular and at
  // medium priority, below the high used for corrections and pastes.
  announcer.announceSearchResults(10);
  loop.advance(100ms);
  announcer.announceSearchResults(4);
  loop.advance(100ms);
  announcer.announceSearchResults(1);
  loop.advance(299ms);
  EXPECT_TRUE(speech.spoken().empty());
  loop.advance(1ms);
  EXPECT_EQ(speech.spoken(), (std::vector<Spoken>{{"1 result", SpeechPriority::medium}}));
}

TEST_F(AnnouncerTest, ASearchWithoutAScreenReaderStillCancelsThePendingOne) {
  screenReader.set(true);
  announcer.announceSearchResults(2);
  screenReader.set(false);
  // This call says nothing itself, but it makes the waiting "2 results" out of date. The reader is
  // turned on again before the wait ends, so only a real cancel keeps the old count silent.
  announcer.announceSearchResults(0);
  screenReader.set(true);
  loop.advance(1s);
  EXPECT_TRUE(speech.spoken().empty());
}

TEST_F(AnnouncerTest, APendingSearchIsNotSpokenOnceTheScreenReaderStopped) {
  screenReader.set(true);
  announcer.announceSearchResults(2);
  screenReader.set(false);
  // A reader that ran when the count was announced is not enough: by the end of the wait it has
  // stopped, so the count must be dropped.
  loop.advance(1s);
  EXPECT_TRUE(speech.spoken().empty());
}

}  // namespace
}  // namespace morvelt::app
