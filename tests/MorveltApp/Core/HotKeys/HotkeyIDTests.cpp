/*
 * Pins down the fixed facts about each hot-key action: its name, number, default chord, JSON form,
 * owning modules and translated title. The main table walks HotkeyID::allCases by index and
 * converts each id to its name, number and JSON and back, so a change on one side of a conversion
 * shows up. Later tests cover input that matches no action, the ordering and hashing used by
 * containers, and which actions each module choice brings. The title test changes the process's
 * locale and environment and resets both at its end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "MorveltApp/Core/HotKeys/HotkeyID.h"

namespace morvelt::app {
namespace {

TEST(HotkeyID, EveryActionWithItsNumberAndDefaultChord) {
  struct Row {
    HotkeyID id;
    std::string_view raw;
    std::uint32_t carbonID;
    std::string_view chord;
    std::string_view linuxChord;
  };
  // The rows follow the order of allCases, which is separate from the numbers: clipboardPanel
  // comes first but has number 3, while correct has number 1 and comes third.
  const Row rows[] = {
      {HotkeyID::clipboardPanel, "clipboardPanel", 3, "⇧⌘V", "Shift+Super+V"},
      {HotkeyID::pasteNext, "pasteNext", 7, "⌃⌥V", "Ctrl+Alt+V"},
      {HotkeyID::correct, "correct", 1, "⌃⌥K", "Ctrl+Alt+K"},
      {HotkeyID::convertAll, "convertAll", 6, "⌃⌥L", "Ctrl+Alt+L"},
      {HotkeyID::transform, "transform", 5, "⌃⌥T", "Ctrl+Alt+T"},
      {HotkeyID::undoCorrection, "undoCorrection", 2, "⌃⌥Z", "Ctrl+Alt+Z"},
      {HotkeyID::neverCorrectWord, "neverCorrectWord", 4, "⌃⌥E", "Ctrl+Alt+E"},
  };
  // Stops the test on a mismatch, because the loop indexes allCases with the row number and would
  // run past its end if it were shorter.
  ASSERT_EQ(std::size(rows), HotkeyID::allCases.size());
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.raw);
    EXPECT_EQ(HotkeyID::allCases[i], row.id);
    EXPECT_EQ(row.id.rawValue(), row.raw);
    EXPECT_EQ(HotkeyID::fromRaw(row.raw), row.id);
    EXPECT_EQ(row.id.carbonID(), row.carbonID);
    EXPECT_EQ(HotkeyID::fromCarbonID(row.carbonID), row.id);
    EXPECT_EQ(row.id.defaultBinding().display(), row.chord);
    EXPECT_EQ(row.id.defaultBinding().globalDisplay(), row.linuxChord);
    EXPECT_EQ(row.id.isDynamic(), row.id == HotkeyID::neverCorrectWord);
    EXPECT_EQ(nlohmann::json(row.id).dump(), "\"" + std::string(row.raw) + "\"");
    EXPECT_EQ(nlohmann::json(row.id).get<HotkeyID>(), row.id);
  }
}

TEST(HotkeyID, UnknownNumbersAndNamesGiveNothing) {
  EXPECT_EQ(HotkeyID::fromCarbonID(0), std::nullopt);
  // The numbers in use run from 1 to 7, so 0 and 8 are the nearest values outside on either side.
  EXPECT_EQ(HotkeyID::fromCarbonID(8), std::nullopt);
  EXPECT_EQ(HotkeyID::fromCarbonID(4), HotkeyID::neverCorrectWord);
  EXPECT_EQ(HotkeyID::fromRaw("Correct"), std::nullopt);
  EXPECT_EQ(HotkeyID::fromRaw(""), std::nullopt);
  // Reading JSON throws where fromRaw() returns nullopt. The number 1 is refused as well, although
  // it is correct's carbonID, because the JSON form is the name.
  EXPECT_THROW((void)nlohmann::json("paste").get<HotkeyID>(), nlohmann::json::exception);
  EXPECT_THROW((void)nlohmann::json(1).get<HotkeyID>(), nlohmann::json::exception);
}

TEST(HotkeyID, SetsRunInCaseOrderAndHashByName) {
  const std::set<HotkeyID> ids{HotkeyID::neverCorrectWord, HotkeyID::correct, HotkeyID::clipboardPanel};
  // The result follows allCases, not insertion order and not the numbers, which would put correct
  // (1) before clipboardPanel (3).
  EXPECT_EQ(std::vector<HotkeyID>(ids.begin(), ids.end()),
            (std::vector<HotkeyID>{HotkeyID::clipboardPanel, HotkeyID::correct, HotkeyID::neverCorrectWord}));
  std::unordered_set<HotkeyID> hashed(HotkeyID::allCases.begin(), HotkeyID::allCases.end());
  EXPECT_EQ(hashed.size(), 7u);
  EXPECT_EQ(std::hash<HotkeyID>{}(HotkeyID::correct), std::hash<std::string_view>{}("correct"));
}

TEST(HotkeyID, ModulesOwnTheirActions) {
  using Ids = std::set<HotkeyID>;
  EXPECT_EQ(HotkeyID::forModules(ModuleChoice::clipboard),
            (Ids{HotkeyID::transform, HotkeyID::clipboardPanel, HotkeyID::pasteNext}));
  EXPECT_EQ(HotkeyID::forModules(ModuleChoice::layout),
            (Ids{HotkeyID::transform, HotkeyID::correct, HotkeyID::convertAll, HotkeyID::undoCorrection,
                 HotkeyID::neverCorrectWord}));
  EXPECT_EQ(HotkeyID::forModules(ModuleChoice::both), Ids(HotkeyID::allCases.begin(), HotkeyID::allCases.end()));
  // Transform belongs to no single module, so even an empty choice keeps it.
  EXPECT_EQ(HotkeyID::forModules(ModuleChoice()), (Ids{HotkeyID::transform}));
}

TEST(HotkeyID, TitlesAreTranslated) {
  // Checked before the environment changes, while the untranslated English text still applies.
  EXPECT_EQ(HotkeyID(HotkeyID::correct).title(), "Correct the layout");
  // This test runs in its own process; switch the messages to Ukrainian.
  ::setenv("LANGUAGE", "uk", 1);
  // gettext ignores LANGUAGE while the locale is plain C, so another locale has to be set for the
  // translations to be looked up. UTF-8 is needed for the Cyrillic text.
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  const std::pair<HotkeyID, std::string_view> expected[] = {
      {HotkeyID::clipboardPanel, "Показати історію буфера обміну"},
      {HotkeyID::pasteNext, "Вставити наступне з черги"},
      {HotkeyID::correct, "Виправити розкладку"},
      {HotkeyID::convertAll, "Конвертувати все виділене"},
      {HotkeyID::transform, "Перетворити текст"},
      {HotkeyID::undoCorrection, "Скасувати виправлення"},
      {HotkeyID::neverCorrectWord, "Ніколи не виправляти це слово"},
  };
  for (const auto& [id, title] : expected) EXPECT_EQ(id.title(), title) << id.rawValue();
  ::unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace morvelt::app
