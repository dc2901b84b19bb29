/*
 * Pins the four built-in aggressiveness levels, the threshold from which a correction is applied
 * unasked, and the JSON form of a level. Several tests start from a preset, change one thing in a
 * copy or in its JSON, and look at how decoding or equality reacts. The expected numbers are
 * spelled out, so a change to a preset's margins, triggers or veto has to be made here as well.
 * The last test switches the message language of the whole process and does not switch it back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "LayoutCore/AggressivenessLevel.h"

using namespace morvelt::layout;
using nlohmann::json;

TEST(AggressivenessLevel, PresetsInMenuOrder) {
  const auto& all = AggressivenessLevel::all();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], AggressivenessLevel::manual());
  EXPECT_EQ(all[3], AggressivenessLevel::eager());
  EXPECT_EQ(AggressivenessLevel::defaultLevel(), AggressivenessLevel::manual());
  EXPECT_TRUE(AggressivenessLevel::manual().commitTriggers.isEmpty());
  EXPECT_EQ(AggressivenessLevel::cautious().commitTriggers, CommitTriggers::whitespace);
  // 3 is both trigger bits at once, the value SetOperations gets by joining whitespace and
  // punctuation.
  EXPECT_EQ(AggressivenessLevel::eager().commitTriggers.rawValue, 3);
  EXPECT_EQ(AggressivenessLevel::cautious().policy.margin, 2.0);
  EXPECT_EQ(AggressivenessLevel::eager().policy.margin, 1.0);
  EXPECT_EQ(CorrectionPolicy::production, AggressivenessLevel::balanced().policy);
  EXPECT_EQ(CorrectionPolicy::production, AggressivenessLevel::manual().policy);
  for (const auto& level : all) EXPECT_EQ(level.lexiconVeto, LexiconVeto::targetIsNotAWord) << level.id;
}

TEST(AggressivenessLevel, AutoApplyIsInclusiveAndNeedsAMargin) {
  EXPECT_TRUE(AggressivenessLevel::balanced().appliesAutomatically(1.5));
  EXPECT_FALSE(AggressivenessLevel::balanced().appliesAutomatically(1.49));
  // Cautious has no auto-apply margin to reach, so even 1e9 is not applied unasked.
  EXPECT_FALSE(AggressivenessLevel::cautious().appliesAutomatically(1e9));
  EXPECT_TRUE(AggressivenessLevel::eager().appliesAutomatically(1.0));
}

TEST(AggressivenessLevel, JsonRoundTripAndOptionalAutoApply) {
  for (const auto& level : AggressivenessLevel::all()) {
    // fromJsonText gives an optional, and an empty one never equals a level, so a failed decode
    // shows up here as a mismatch.
    EXPECT_EQ(AggressivenessLevel::fromJsonText(level.toJsonText()), level) << level.id;
  }
  const json balanced = AggressivenessLevel::balanced();
  EXPECT_EQ(balanced.at("policy"), json::parse(R"({"margin":1.5,"contextMargin":0.3,"minimumLength":2})"));
  EXPECT_EQ(balanced.at("commitTriggers"), 1);
  EXPECT_EQ(balanced.at("lexiconVeto"), "targetIsNotAWord");

  json j = balanced;
  j.erase("autoApplyMargin");
  j["extra"] = "ignored";
  // The missing key reads as no margin and the unknown key changes nothing. Writing the level back
  // leaves the key out instead of storing null, while a null on input reads like a missing key.
  const auto noAuto = j.get<AggressivenessLevel>();
  EXPECT_EQ(noAuto.autoApplyMargin, std::nullopt);
  EXPECT_FALSE(json(noAuto).contains("autoApplyMargin"));
  j["autoApplyMargin"] = nullptr;
  EXPECT_EQ(j.get<AggressivenessLevel>().autoApplyMargin, std::nullopt);

  // Unknown trigger bits are kept as they are.
  j["commitTriggers"] = 0x85;
  // 0x85 sets bits 0, 2 and 7, though the two named triggers together fill only the mask 3.
  EXPECT_EQ(j.get<AggressivenessLevel>().commitTriggers.rawValue, 0x85);
}

TEST(AggressivenessLevel, DecodingFailsOnMissingOrWrongValues) {
  const json good = AggressivenessLevel::eager();
  struct Row {
    const char* what;
    json level;
  };
  std::vector<Row> rows;
  // Both helpers edit a fresh copy of the valid level, so a row differs from it in one key and its
  // failure comes from that key.
  auto without = [&](const char* key) {
    json j = good;
    j.erase(key);
    return j;
  };
  auto with = [&](const char* key, json value) {
    json j = good;
    j[key] = std::move(value);
    return j;
  };
  rows.push_back({"no policy", without("policy")});
  rows.push_back({"no id", without("id")});
  rows.push_back({"no triggers", without("commitTriggers")});
  rows.push_back({"no veto", without("lexiconVeto")});
  rows.push_back({"unknown veto", with("lexiconVeto", "sometimes")});
  rows.push_back({"veto as number", with("lexiconVeto", 1)});
  // 256 is the first value past eight bits, where 0x85 above still fits. The fraction 1.5 must be
  // refused too, not cut down to 1.
  rows.push_back({"triggers too large", with("commitTriggers", 256)});
  rows.push_back({"fractional triggers", with("commitTriggers", 1.5)});
  rows.push_back(
      {"margin as text", with("policy", json::parse(R"({"margin":"1","contextMargin":0.3,"minimumLength":2})"))});
  rows.push_back({"policy without length", with("policy", json::parse(R"({"margin":1,"contextMargin":0.3})"))});
  for (const Row& row : rows) {
    // The same bad level takes both routes: get lets the json exception out, fromJsonText answers
    // with an empty optional.
    EXPECT_THROW((void)row.level.get<AggressivenessLevel>(), json::exception) << row.what;
    EXPECT_EQ(AggressivenessLevel::fromJsonText(row.level.dump()), std::nullopt) << row.what;
  }
  EXPECT_EQ(AggressivenessLevel::fromJsonText("not json"), std::nullopt);
}

TEST(AggressivenessLevel, EqualityComparesEveryField) {
  json j = AggressivenessLevel::balanced();
  // Only the margin moves, from 1.5 to 1.6; the id stays that of balanced, so comparing ids alone
  // would call the two equal.
  j["policy"]["margin"] = 1.6;
  const auto changed = j.get<AggressivenessLevel>();
  for (const auto& preset : AggressivenessLevel::all()) EXPECT_NE(changed, preset) << preset.id;
  AggressivenessLevel other = AggressivenessLevel::balanced();
  other.autoApplyMargin.reset();
  EXPECT_NE(other, AggressivenessLevel::balanced());
}

TEST(CommitTriggers, SetOperations) {
  CommitTriggers t;
  EXPECT_TRUE(t.isEmpty());
  t.insert(CommitTriggers::punctuation);
  EXPECT_TRUE(t.contains(CommitTriggers::punctuation));
  EXPECT_FALSE(t.contains(CommitTriggers::whitespace));
  EXPECT_EQ((t | CommitTriggers::whitespace).rawValue, 3);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ((CommitTriggers{CommitTriggers::whitespace, CommitTriggers::punctuation} & CommitTriggers::whitespace),
            CommitTriggers::whitespace);
  t.remove(CommitTriggers::punctuation);
  EXPECT_TRUE(t.isEmpty());
}

TEST(LexiconVeto, RawValues) {
  EXPECT_EQ(lexiconVeto("observedIsAWord"), LexiconVeto::observedIsAWord);
  EXPECT_EQ(lexiconVeto("Off"), std::nullopt);
  EXPECT_EQ(rawValue(allLexiconVetoes[2]), "targetIsNotAWord");
}

TEST(AggressivenessLevel, TitlesComeFromTheModuleCatalog) {
  AggressivenessLevel custom = AggressivenessLevel::balanced();
  custom.id = "custom";
  EXPECT_EQ(custom.title(), "custom");
  // This test runs in its own process; switch the messages to Ukrainian.
  setenv("LANGUAGE", "uk", 1);
  // setlocale returns null when the system lacks the locale. The test stops there, since the
  // titles below would then be compared in the wrong language.
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_EQ(AggressivenessLevel::balanced().title(), "Збалансовано");
  EXPECT_EQ(AggressivenessLevel::manual().name(), "Вручну");
  EXPECT_EQ(custom.title(), "custom");
}
