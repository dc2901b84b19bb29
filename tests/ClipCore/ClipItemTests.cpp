#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ClipCore/ClipItem.h"

using namespace morvelt::clip;

TEST(ClipKind, RawTextsAreExact) {
  std::vector<std::string> names;
  for (auto k : allClipKinds) names.emplace_back(rawValue(k));
  EXPECT_EQ(names, (std::vector<std::string>{"text", "rtf", "html", "image", "fileURL", "url", "color",
                                             "filePromise", "snippet"}));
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
  EXPECT_EQ(CapturedContent(ClipKind::text, reps, "abc").byteSize, 8);
  EXPECT_EQ(CapturedContent(ClipKind::text, reps, "abc", std::nullopt, std::nullopt, 100).byteSize, 100);
  EXPECT_EQ(CapturedContent(ClipKind::text, {}, std::nullopt).byteSize, 0);
}

TEST(SourceAttribution, Candidates) {
  const RunningAppRef a{"org.example.a", "A", 10};
  const RunningAppRef b{"org.example.b", std::nullopt, 11};
  EXPECT_EQ(SourceAttribution::unknown().candidates(), (std::vector<RunningAppRef>{RunningAppRef{}}));
  EXPECT_EQ((SourceAttribution{a, b, true, std::nullopt}.candidates()), (std::vector<RunningAppRef>{a, b}));
  EXPECT_EQ((SourceAttribution{a, b, false, std::nullopt}.candidates()), (std::vector<RunningAppRef>{a}));
  EXPECT_EQ((SourceAttribution{std::nullopt, std::nullopt, true, std::nullopt}.candidates()),
            (std::vector<RunningAppRef>{RunningAppRef{}}));
  EXPECT_EQ((SourceAttribution{a, std::nullopt, true, std::nullopt}.candidates()), (std::vector<RunningAppRef>{a}));
}

TEST(ClipItemRow, ColumnLists) {
  EXPECT_EQ(ClipItemRow::columns().size(), 268u);
  EXPECT_EQ(std::count(ClipItemRow::columns().begin(), ClipItemRow::columns().end(), '\n'), 3);
  const std::string prefixed = ClipItemRow::columns("i");
  EXPECT_EQ(prefixed.find('\n'), std::string::npos);
  EXPECT_EQ(prefixed.rfind("i.rowid_, i.id, i.kind, i.content_hash,", 0), 0u);
  EXPECT_TRUE(prefixed.ends_with("i.redaction, i.redaction_reason"));
  EXPECT_EQ(std::count(prefixed.begin(), prefixed.end(), ','), 22);
  EXPECT_EQ(ItemSourceRow::columns(), "item_id, bundle_id, app_name, first_at, last_at, hit_count");
  EXPECT_EQ(AppRule::columns(), "bundle_id, mode, updated_at, origin_device_id, deleted");
  EXPECT_TRUE(InsertOutcome::deduped("x").wasDeduped());
  EXPECT_NE(InsertOutcome::deduped("x"), InsertOutcome::inserted("x"));
}
