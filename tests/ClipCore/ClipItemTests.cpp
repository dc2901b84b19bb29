/*
 * Fixes the texts, numbers and column order by which clipboard items are stored, and how rows read
 * from the database become typed values. The decoders go by cell position, so the column lists and
 * the row layout have to change together. A bad value in a required cell rejects the whole row,
 * while one in an optional cell is tolerated. The smaller tests cover defaults that callers rely
 * on, such as the computed byte size and a candidate list that isn't empty.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "ClipCore/ClipItem.h"

using namespace morvelt::clip;

// The order of allClipKinds is checked along with the names. Lookup is exact in case, and an
// unknown text gives nullopt, whereas JSON throws. For the numbers, 3 is the last sync state and 2
// the last rule mode; the next value up is refused.
TEST(ClipKind, RawTextsAreExact) {
  std::vector<std::string> names;
  for (auto k : allClipKinds) names.emplace_back(rawValue(k));
  EXPECT_EQ(names, (std::vector<std::string>{"text", "rtf", "html", "image", "fileURL", "url", "color", "filePromise",
                                             "snippet"}));
  EXPECT_EQ(clipKind("fileURL"), ClipKind::fileURL);
  EXPECT_EQ(clipKind("Text"), std::nullopt);
  EXPECT_EQ(clipKind("pdf"), std::nullopt);
  EXPECT_EQ(nlohmann::json(ClipKind::filePromise).dump(), "\"filePromise\"");
  EXPECT_EQ(nlohmann::json("url").get<ClipKind>(), ClipKind::url);
  EXPECT_THROW((void)nlohmann::json("URL").get<ClipKind>(), nlohmann::json::exception);
  EXPECT_EQ(clipSyncState(3), ClipSyncState::conflicted);
  EXPECT_EQ(clipSyncState(4), std::nullopt);
  EXPECT_EQ(clipSyncState(-1), std::nullopt);
  EXPECT_EQ(appRuleMode(2), AppRuleMode::captureWithoutSync);
  EXPECT_EQ(appRuleMode(3), std::nullopt);
}

TEST(CapturedContent, ByteSizeDefaultsToTheRepresentations) {
  const std::vector<CapturedRep> reps{{"public.utf8-plain-text", 0, {1, 2, 3}}, {"public.rtf", 0, {1, 2, 3, 4, 5}}};
  // Without an explicit size the representations are added up, 3 + 5 = 8. A given size is taken as
  // it is, even where it disagrees with the data, as 100 does below.
  EXPECT_EQ(CapturedContent(ClipKind::text, reps, "abc").byteSize, 8);
  EXPECT_EQ(CapturedContent(ClipKind::text, reps, "abc", std::nullopt, std::nullopt, 100).byteSize, 100);
  EXPECT_EQ(CapturedContent(ClipKind::text, {}, std::nullopt).byteSize, 0);
}

TEST(SourceAttribution, Candidates) {
  const RunningAppRef a{"org.example.a", "A", 10};
  const RunningAppRef b{"org.example.b", std::nullopt, 11};
  // With no application known the list still holds one empty reference, so a loop over the
  // candidates runs once. The second application is added only if the flag is true and it is
  // present, and it comes after the first.
  EXPECT_EQ(SourceAttribution::unknown().candidates(), (std::vector<RunningAppRef>{RunningAppRef{}}));
  EXPECT_EQ((SourceAttribution{a, b, true, std::nullopt}.candidates()), (std::vector<RunningAppRef>{a, b}));
  EXPECT_EQ((SourceAttribution{a, b, false, std::nullopt}.candidates()), (std::vector<RunningAppRef>{a}));
  EXPECT_EQ((SourceAttribution{std::nullopt, std::nullopt, true, std::nullopt}.candidates()),
            (std::vector<RunningAppRef>{RunningAppRef{}}));
  EXPECT_EQ((SourceAttribution{a, std::nullopt, true, std::nullopt}.candidates()), (std::vector<RunningAppRef>{a}));
}

TEST(ClipItemRow, ColumnLists) {
  // Length and line breaks together pin the unprefixed text, so even a change of spacing shows up.
  EXPECT_EQ(ClipItemRow::columns().size(), 268u);
  EXPECT_EQ(std::count(ClipItemRow::columns().begin(), ClipItemRow::columns().end(), '\n'), 3);
  const std::string prefixed = ClipItemRow::columns("i");
  EXPECT_EQ(prefixed.find('\n'), std::string::npos);
  EXPECT_EQ(prefixed.rfind("i.rowid_, i.id, i.kind, i.content_hash,", 0), 0u);
  EXPECT_TRUE(prefixed.ends_with("i.redaction, i.redaction_reason"));
  // 22 commas separate 23 columns, the number of cells that fromRow() expects below.
  EXPECT_EQ(std::count(prefixed.begin(), prefixed.end(), ','), 22);
  EXPECT_EQ(ItemSourceRow::columns(), "item_id, bundle_id, app_name, first_at, last_at, hit_count");
  EXPECT_EQ(AppRule::columns(), "bundle_id, mode, updated_at, origin_device_id, deleted");
  EXPECT_TRUE(InsertOutcome::deduped("x").wasDeduped());
  // The same ID doesn't make two outcomes equal; how the item got in counts as well.
  EXPECT_NE(InsertOutcome::deduped("x"), InsertOutcome::inserted("x"));
}

namespace {

// A valid row of 23 cells in the order of ClipItemRow::columns(). The tests below change cells by
// index, so moving one here means adjusting those numbers too. Cells 6, 19 and 22 are already
// null.
SQLRow itemRow() {
  return SQLRow{SQLValue(7),         SQLValue("0190f0e2-0000-7000-8000-000000000000"),
                SQLValue("text"),    SQLValue(Bytes(32, 1)),
                SQLValue("preview"), SQLValue("search"),
                SQLValue(),          SQLValue("https://example.org"),
                SQLValue(11),        SQLValue(1),
                SQLValue(Bytes{9}),  SQLValue(100),
                SQLValue(200),       SQLValue(300),
                SQLValue(2),         SQLValue(1),
                SQLValue(4),         SQLValue("device"),
                SQLValue(0),         SQLValue(),
                SQLValue(1),         SQLValue(0),
                SQLValue()};
}

}  // namespace

TEST(RowDecoders, ItemRows) {
  const auto full = ClipItemRow::fromRow(itemRow());
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->rowid, 7);
  EXPECT_EQ(full->kind, ClipKind::text);
  EXPECT_EQ(full->previewText, "preview");
  EXPECT_FALSE(full->searchVariants.has_value());
  EXPECT_EQ(full->thumbBlob, Bytes{9});
  EXPECT_EQ(full->lastUsedAt, 300);
  EXPECT_TRUE(full->pinned);
  EXPECT_EQ(full->pinOrder, 4);
  EXPECT_EQ(full->syncState, ClipSyncState::pending);
  EXPECT_FALSE(full->sourceAppName || full->sourceIcon);

  SQLRow nulls = itemRow();
  // These cells may be null without losing the row; the matching fields come out empty.
  for (int i : {4, 5, 6, 7, 10, 13, 16, 19, 22}) nulls[static_cast<std::size_t>(i)] = SQLValue();
  const auto sparse = ClipItemRow::fromRow(nulls);
  ASSERT_TRUE(sparse.has_value());
  EXPECT_FALSE(sparse->previewText || sparse->searchText || sparse->sourceURL || sparse->thumbBlob ||
               sparse->lastUsedAt || sparse->pinOrder || sparse->deletedAt || sparse->redactionReason);

  struct Change {
    std::size_t cell;
    SQLValue value;
    bool decodes;
    const char* label;
  };
  // Cells 2, 3, 11, 20 and 0 are required, so a wrong kind, hash, time, state or rowid rejects the
  // row. Cells 10 and 13 are optional and let it through. The flag in cell 15 accepts 2 as well as
  // 0 and 1.
  const std::vector<Change> changes{
      {2, SQLValue("Text"), false, "kind in the wrong case"},
      {2, SQLValue("pdf"), false, "unknown kind"},
      {20, SQLValue(4), false, "sync state 4"},
      {20, SQLValue(-1), false, "sync state -1"},
      {20, SQLValue(3), true, "sync state 3"},
      {15, SQLValue(2), true, "pinned 2"},
      {3, SQLValue("not bytes"), false, "hash as text"},
      {10, SQLValue("not bytes"), true, "thumbnail as text"},
      {11, SQLValue(12.9), true, "real creation time"},
      {11, SQLValue(std::numeric_limits<double>::infinity()), false, "infinite creation time"},
      {13, SQLValue(1e300), true, "huge optional time"},
      {0, SQLValue(), false, "null rowid"},
  };
  for (const auto& c : changes) {
    SQLRow row = itemRow();
    row[c.cell] = c.value;
    EXPECT_EQ(ClipItemRow::fromRow(row).has_value(), c.decodes) << c.label;
  }
  SQLRow real = itemRow();
  real[11] = SQLValue(-3.7);
  // Real numbers are cut towards zero: -3.7 gives -3, where rounding down would give -4.
  EXPECT_EQ(ClipItemRow::fromRow(real)->createdAt, -3);
  SQLRow huge = itemRow();
  huge[13] = SQLValue(1e300);
  // 1e300 doesn't fit a 64-bit integer, so the optional time is left empty rather than clamped.
  EXPECT_FALSE(ClipItemRow::fromRow(huge)->lastUsedAt.has_value());
  SQLRow conflicted = itemRow();
  conflicted[20] = SQLValue(3);
  EXPECT_EQ(ClipItemRow::fromRow(conflicted)->syncState, ClipSyncState::conflicted);

  SQLRow named = itemRow();
  // A query may append the application's name as a 24th cell; the plain 23-cell row decodes
  // without one.
  named.push_back(SQLValue("Editor"));
  EXPECT_EQ(ClipItemRow::fromRow(named)->sourceAppName, "Editor");
  SQLRow unnamed = itemRow();
  unnamed.resize(24);  // a null 24th cell
  EXPECT_FALSE(ClipItemRow::fromRow(unnamed)->sourceAppName.has_value());
  // 25 cells are refused, as are 22 below: only 23 or 24 are shown to decode.
  named.resize(25);
  EXPECT_FALSE(ClipItemRow::fromRow(named).has_value());
  SQLRow shortRow = itemRow();
  shortRow.pop_back();
  EXPECT_FALSE(ClipItemRow::fromRow(shortRow).has_value());
}

TEST(RowDecoders, SourceAndRuleRows) {
  // The application name may be null, but the bundle ID may not, and a missing last cell rejects
  // the row.
  EXPECT_EQ(ItemSourceRow::fromRow({SQLValue("i"), SQLValue("b"), SQLValue(), SQLValue(1), SQLValue(2), SQLValue(3)}),
            (ItemSourceRow{"i", "b", std::nullopt, 1, 2, 3}));
  EXPECT_FALSE(ItemSourceRow::fromRow({SQLValue("i"), SQLValue(), SQLValue(), SQLValue(1), SQLValue(2), SQLValue(3)}));
  EXPECT_FALSE(ItemSourceRow::fromRow({SQLValue("i"), SQLValue("b"), SQLValue(), SQLValue(1), SQLValue(2)}));
  EXPECT_EQ(AppRule::fromRow({SQLValue("b"), SQLValue(2), SQLValue(5), SQLValue("d"), SQLValue(0)}),
            (AppRule{"b", AppRuleMode::captureWithoutSync, 5, "d", false}));
  // A mode outside the known range drops the rule instead of falling back to some default mode.
  EXPECT_FALSE(AppRule::fromRow({SQLValue("b"), SQLValue(3), SQLValue(5), SQLValue("d"), SQLValue(0)}));
  EXPECT_FALSE(AppRule::fromRow({SQLValue("b"), SQLValue(-1), SQLValue(5), SQLValue("d"), SQLValue(0)}));
  EXPECT_FALSE(AppRule::fromRow({SQLValue("b"), SQLValue(1), SQLValue(5), SQLValue("d")}));
}
