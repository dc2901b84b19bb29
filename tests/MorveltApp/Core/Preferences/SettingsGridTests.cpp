#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "MorveltApp/Core/Preferences/SettingsGrid.h"
#include "MorveltApp/Core/Preferences/SettingsTab.h"
#include "MorveltApp/Core/Settings/InMemorySettings.h"

namespace morvelt::app {
namespace {

using Cell = SettingsGrid::Cell;
using Kind = SettingsGrid::Cell::Kind;

TEST(SettingsGrid, PlacesNotesUnderTheirRowsAndTrailingRowsLast) {
  struct Case {
    const char* name;
    std::vector<int> captions;
    std::set<std::ptrdiff_t> notes;
    std::size_t trailing;
    std::vector<Cell> cells;
    std::map<std::size_t, std::size_t> noteRows;
    int noteWidth;
  };
  const Case cases[] = {
      {"no rows: notes skipped, trailing rows kept",
       {},
       {0, 1},
       2,
       {{Kind::trailing, 0}, {Kind::trailing, 1}},
       {},
       430},
      {"notes at 2 and 0 stand under their rows",
       {60, 120, 80},
       {2, 0},
       0,
       {{Kind::row, 0}, {Kind::note, 0}, {Kind::row, 1}, {Kind::row, 2}, {Kind::note, 2}},
       {{0, 1}, {2, 4}},
       310},
      {"indices outside the rows place nothing",
       {50, 50, 50},
       {-1, 3},
       1,
       {{Kind::row, 0}, {Kind::row, 1}, {Kind::row, 2}, {Kind::trailing, 0}},
       {},
       380},
      {"an empty caption still has its row",
       {0, 40},
       {0},
       0,
       {{Kind::row, 0}, {Kind::note, 0}, {Kind::row, 1}},
       {{0, 1}},
       390},
      {"seven rows each with a note",
       {10, 10, 10, 10, 10, 10, 10},
       {0, 1, 2, 3, 4, 5, 6},
       0,
       {{Kind::row, 0},
        {Kind::note, 0},
        {Kind::row, 1},
        {Kind::note, 1},
        {Kind::row, 2},
        {Kind::note, 2},
        {Kind::row, 3},
        {Kind::note, 3},
        {Kind::row, 4},
        {Kind::note, 4},
        {Kind::row, 5},
        {Kind::note, 5},
        {Kind::row, 6},
        {Kind::note, 6}},
       {{0, 1}, {1, 3}, {2, 5}, {3, 7}, {4, 9}, {5, 11}, {6, 13}},
       420},
  };
  for (const auto& c : cases) {
    const auto plan = SettingsGrid::plan(c.captions, c.notes, c.trailing);
    EXPECT_EQ(plan.cells, c.cells) << c.name;
    EXPECT_EQ(plan.noteRows, c.noteRows) << c.name;
    EXPECT_EQ(plan.noteWidth, c.noteWidth) << c.name;
  }
}

TEST(SettingsTabs, OrderRawValuesAndExactParsing) {
  ASSERT_EQ(allSettingsTabs.size(), 6u);
  const char* raws[] = {"general", "shortcuts", "clipboard", "exceptions", "transforms", "snippets"};
  for (std::size_t i = 0; i < allSettingsTabs.size(); ++i) {
    EXPECT_EQ(rawValue(allSettingsTabs[i]), raws[i]);
    EXPECT_EQ(settingsTab(raws[i]), allSettingsTabs[i]);
  }
  EXPECT_EQ(settingsTab("Transforms"), std::nullopt);
  EXPECT_EQ(settingsTab("transforms "), std::nullopt);
  EXPECT_EQ(title(SettingsTab::clipboard), "Clipboard");
  EXPECT_EQ(title(SettingsTab::snippets), "Snippets");
}

TEST(SettingsTabs, TheRememberedTabOpensAndOnlyAChoiceIsStored) {
  struct Case {
    std::optional<std::string> stored;
    SettingsTab opens;
  };
  const Case cases[] = {
      {"\"transforms\"", SettingsTab::transforms}, {"\"snippets\"", SettingsTab::snippets},
      {"\"Transforms\"", SettingsTab::general},    {"\"transforms \"", SettingsTab::general},
      {std::nullopt, SettingsTab::general},        {"3", SettingsTab::general},
      {"transforms", SettingsTab::transforms},  // a store that holds the bare text
  };
  for (const auto& c : cases) {
    auto store = std::make_shared<InMemorySettings>();
    if (c.stored) store->set(*c.stored, TabMemory::key);
    EXPECT_EQ(TabMemory::remembered(store).initialTab(), c.opens) << c.stored.value_or("(nothing)");
  }

  auto store = std::make_shared<InMemorySettings>();
  const auto memory = TabMemory::remembered(store);
  EXPECT_EQ(memory.initialTab(), SettingsTab::general);
  EXPECT_TRUE(store->snapshot().empty());
  memory.remember(SettingsTab::snippets);
  EXPECT_EQ(store->snapshot().at("settings.tab.v1"), "\"snippets\"");

  const auto fixed = TabMemory::fixed(SettingsTab::shortcuts);
  EXPECT_EQ(fixed.initialTab(), SettingsTab::shortcuts);
  fixed.remember(SettingsTab::general);  // writes nowhere
  EXPECT_EQ(store->snapshot().at("settings.tab.v1"), "\"snippets\"");
}

}  // namespace
}  // namespace morvelt::app
