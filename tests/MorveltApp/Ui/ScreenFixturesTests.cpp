// The sample data of the screen pictures: the same items, names, moments and rules on every
// machine, in both languages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "KeyTapCore/AppRules.h"
#include "MorveltApp/Ui/Screens/ScreenFixtures.h"

namespace morvelt::ui {
namespace {

using clip::ClipKind;

// The time zone is set before the fixtures are read, and tzset() makes the C library's local time
// follow it. The setting stays for the rest of the process, so later tests here also run in UTC.
TEST(ScreenFixtures, TheHistoryAsTheStoreReadsItBack) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(ScreenFixtures::now(), 1'790'260'200'000);  // 2026-09-24 14:30:00 UTC

  const auto uk = ScreenFixtures::clips(ScreenLanguage::uk);
  const auto en = ScreenFixtures::clips(ScreenLanguage::en);
  // These stop the test on a wrong count, because the loop and the checks below index up to item 7
  // without a bounds check.
  ASSERT_EQ(uk.size(), 8u);
  ASSERT_EQ(en.size(), 8u);
  EXPECT_EQ(ScreenFixtures::clips(ScreenLanguage::uk), uk);
  // Ages are in seconds and createdAt is in milliseconds, hence the factor of 1000 below. Counted
  // back from 14:30, 18000 (5 hours) is still the same day, 93600 (26 hours) is 12:30 the day
  // before, and 176400 (49 hours) is 13:30 two days before.
  const std::int64_t ages[] = {0, 120, 720, 2400, 7200, 18000, 93600, 176400};
  for (std::size_t i = 0; i < uk.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(uk[i].id, "screen-" + std::to_string(i + 1));
    EXPECT_EQ(uk[i].rowid, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(uk[i].createdAt, ScreenFixtures::now() - ages[i] * 1000);
    EXPECT_EQ(uk[i].originDeviceID, "screen");
    EXPECT_EQ(uk[i].repCount, 1);
  }
  // The image has no text and its own size; every text reports its UTF-8 length.
  EXPECT_EQ(uk[6].kind, ClipKind::image);
  EXPECT_EQ(uk[6].previewText, std::nullopt);
  EXPECT_EQ(uk[6].byteSize, 122'880);
  EXPECT_EQ(uk[4].previewText, "Я вже виходжу, буду за пів години");
  // size() counts bytes, not characters: 26 Cyrillic letters of two bytes each, six spaces and a
  // comma make 59 bytes for 33 characters.
  EXPECT_EQ(uk[4].byteSize, static_cast<std::int64_t>(std::string("Я вже виходжу, буду за пів години").size()));
  EXPECT_EQ(en[4].previewText, "On my way, see you in half an hour");
  EXPECT_EQ(uk[4].sourceAppName, "Telegram");
  EXPECT_EQ(uk[0].sourceAppName, "Нотатки");
  EXPECT_EQ(en[0].sourceAppName, "Notes");
  // The mail item comes in the other language.
  EXPECT_TRUE(uk[3].previewText->starts_with("Thanks"));
  EXPECT_TRUE(en[3].previewText->starts_with("Дякую"));
  EXPECT_EQ(uk[1].kind, ClipKind::url);
  EXPECT_EQ(uk[1].previewText, "https://hollowmarsh.com/");
  EXPECT_EQ(en[1].previewText, "https://hollowmarsh.com/en/");
  EXPECT_TRUE(uk[7].pinned);
  EXPECT_EQ(uk[1].useCount, 3);
  EXPECT_EQ(ScreenFixtures::preview(ScreenLanguage::en), *ScreenFixtures::clipList().front().en);
}

// The second argument caps the list: asking for 4 gives 4, asking for 10 gives the 6 there are. An
// unknown identifier has no name at all instead of being returned as its own name.
TEST(ScreenFixtures, SourcesNamesAndRules) {
  const auto sources = ScreenFixtures::knownSources(ScreenLanguage::uk, 4);
  ASSERT_EQ(sources.size(), 4u);
  EXPECT_EQ(sources[0].bundleID, "firefox-esr");
  EXPECT_EQ(sources[0].hits, 2);
  EXPECT_EQ(sources[1].name, "Нотатки");
  EXPECT_EQ(sources[1].hits, 2);
  EXPECT_EQ(sources[2].name, "VS Code");
  EXPECT_EQ(sources[3].name, "Пошта");
  EXPECT_EQ(ScreenFixtures::knownSources(ScreenLanguage::en, 10).size(), 6u);
  EXPECT_EQ(ScreenFixtures::name("org.gnome.Geary", ScreenLanguage::en), "Mail");
  EXPECT_EQ(ScreenFixtures::name("org.example.other", ScreenLanguage::en), std::nullopt);

  const auto table = ScreenFixtures::profiles();
  using keytap::AppRuleState;
  // Four apps hold four different states, so a mix-up between two of them fails here, while "code"
  // must stay without a rule of its own.
  EXPECT_EQ(keytap::AppRules::state(table.policy(std::string("firefox-esr"))), AppRuleState::autoApply);
  EXPECT_EQ(keytap::AppRules::state(table.policy(std::string("org.gnome.Notes"))), AppRuleState::hints);
  EXPECT_EQ(keytap::AppRules::state(table.policy(std::string("org.gnome.Geary"))), AppRuleState::manual);
  EXPECT_EQ(keytap::AppRules::state(table.policy(std::string("org.telegram.desktop"))), AppRuleState::off);
  EXPECT_FALSE(table.isOverridden(std::string("code")));

  const auto hint = ScreenFixtures::hint(ScreenLanguage::en);
  EXPECT_EQ(hint.kind, app::CorrectionHUDModel::Kind::hint);
  // These are the keys of "hello" typed on a Cyrillic layout (h gives р, e gives у). The applied
  // correction goes the other way: "ghbdsn" is "привіт" typed on a US layout.
  EXPECT_EQ(hint.before, "руддщ");
  EXPECT_EQ(hint.after, "hello");
  EXPECT_EQ(hint.undoChord->globalDisplay(), "Ctrl+Alt+K");
  const auto applied = ScreenFixtures::applied(ScreenLanguage::uk);
  EXPECT_EQ(applied.before, "ghbdsn");
  EXPECT_EQ(applied.undoChord->globalDisplay(), "Ctrl+Alt+Z");
  EXPECT_EQ(applied.exceptionChord->globalDisplay(), "Ctrl+Alt+E");
}

}  // namespace
}  // namespace morvelt::ui
