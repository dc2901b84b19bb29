/*
 * Checks what is learned from undone corrections, from the hash up to the index that answers
 * whether a word should be left alone. A word becomes an ExceptionKey of normalised text and,
 * where known, its keystrokes; a key becomes a row, either a penalty or a hard skip; and
 * ExceptionIndex matches keys against its rows. Undos raise a penalty and may offer a rule,
 * acceptances shrink it until the row is dropped. Times are passed in by the caller, so the order
 * and spacing of the calls decide the results.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/ExceptionIndex.h"

using namespace morvelt::layout;
using namespace morvelt::layout::testing;
using nlohmann::json;

namespace {

// One day in milliseconds, the unit of all row times.
constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kT0 = 1'700'000'000'000;

// The text must keep at least one character after normalising, because the optional is
// dereferenced unchecked.
ExceptionKey keyOf(std::string_view text) { return *ExceptionKey::fromText(text, us()); }

}  // namespace

// The hashes are stored in rows, so the function has to give the same values in every build; a
// change would leave saved rows unmatched.
TEST(StableHash, PublishedFnv1aValues) {
  EXPECT_EQ(StableHash::of(std::string_view("")), 0xcbf29ce484222325ULL);
  // Empty input mixes nothing in and returns the starting value.
  EXPECT_EQ(StableHash::of(std::span<const std::uint8_t>()), StableHash::offsetBasis);
  EXPECT_EQ(StableHash::of(std::string_view("a")), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(StableHash::of(std::string_view("foobar")), 0x85944171f73967e8ULL);
  const std::uint8_t bytes[] = {'f', 'o', 'o', 'b', 'a', 'r'};
  EXPECT_EQ(StableHash::of(bytes), StableHash::of(std::string_view("foobar")));
}

TEST(ExceptionKey, NormalisingKeepsTheInnerWord) {
  struct Row {
    const char* text;
    const char* normalised;
  };
  // Outer marks and blanks go while inner hyphens and apostrophes stay, letters become lower case,
  // the plain apostrophe becomes ʼ, and и with a combining breve becomes the single letter й. Text
  // of marks alone ends up empty.
  const Row rows[] = {
      {"«Привіт»,", "привіт"},           {"...", ""},        {"—", ""},          {"", ""},
      {"(Rock-n-Roll!)", "rock-n-roll"}, {"П'ять", "пʼять"}, {" 42nd ", "42nd"}, {"и\u0306", "й"},
  };
  for (const Row& row : rows) EXPECT_EQ(ExceptionKey::normalise(row.text), row.normalised) << row.text;
  // A text that normalises to nothing gives no key, so it can never match a row.
  EXPECT_EQ(ExceptionKey::fromText("...", us()), std::nullopt);
  EXPECT_EQ(ExceptionKey::fromString("—"), std::nullopt);
}

TEST(ExceptionKey, KeysCarryTheTypedKeystrokes) {
  const ExceptionKey upper = keyOf("Hello");
  const ExceptionKey lower = keyOf("hello");
  EXPECT_EQ(upper.normalizedString, "hello");
  // Case is lost in the text hash but kept in the keystrokes, so "Hello" and "hello" share the
  // first hash and differ in the second.
  EXPECT_EQ(upper.stringHash(), lower.stringHash());
  ASSERT_TRUE(upper.keySeq && lower.keySeq);
  // Each keystroke takes two bytes, the key code and then the modifiers.
  EXPECT_EQ((std::vector<std::uint8_t>(upper.keySeq->begin(), upper.keySeq->begin() + 4)),
            (std::vector<std::uint8_t>{4, 2, 14, 0}));  // H with shift, then e
  EXPECT_NE(upper.keySeqHash(), lower.keySeqHash());
  // A character the layout cannot type: a key without a sequence.
  const ExceptionKey noKeys = *ExceptionKey::fromText("naïve", us());
  EXPECT_EQ(noKeys.keySeq, std::nullopt);
  EXPECT_EQ(noKeys.keySeqHash(), std::nullopt);
  EXPECT_EQ(ExceptionKey::fromString("Hello")->keySeq, std::nullopt);
  // The keystrokes are taken as given and only the text is normalised, so "Hello!" with the keys
  // of "hello" equals the lower-case key.
  const ExceptionKey fromKeys = ExceptionKey::fromKeystrokes(keys("hello", us()), "Hello!");
  EXPECT_EQ(fromKeys, lower);
  // An empty sequence is still a sequence: it hashes to the starting value, whereas a key without
  // one has no hash.
  EXPECT_EQ(ExceptionKey::fromKeystrokes({}, "").keySeqHash(), StableHash::offsetBasis);
}

TEST(ExceptionRow, MatchingByKeysOrByText) {
  const ExceptionKey upper = keyOf("Hello");
  const ExceptionKey lower = keyOf("hello");
  const ExceptionKey textOnly = *ExceptionKey::fromString("hello");
  const auto skipUpper = ExceptionRow::hardSkip(upper, "", "Hello", kT0);
  const auto skipText = ExceptionRow::hardSkip(textOnly, "", std::nullopt, kT0);
  const auto biasUpper = ExceptionRow::makeBias(upper, "", 0.2, 1, kT0);
  auto skipHashOnly = skipUpper;  // a hard skip that kept only the hash of its sequence
  // Only the sequence is dropped; its hash stays in the row.
  skipHashOnly.keySeq.reset();
  struct Row {
    const char* what;
    const ExceptionRow& row;
    const ExceptionKey& key;
    bool matches;
  };
  // A hard skip compares sequences when both row and key have one, and otherwise falls back to the
  // text. That is why the row for "Hello" does not cover "hello", but does once its sequence is
  // gone. Penalties go by the text whatever the keys.
  const Row rows[] = {
      {"hard skip, same keys", skipUpper, upper, true},
      {"hard skip, other keys of the same text", skipUpper, lower, false},
      {"hard skip, key without sequence", skipUpper, textOnly, true},
      {"text-only hard skip covers any keys", skipText, lower, true},
      {"hash-only hard skip, same keys", skipHashOnly, upper, true},
      {"hash-only hard skip, other keys", skipHashOnly, lower, true},
      {"bias follows the text", biasUpper, lower, true},
      {"bias, same keys", biasUpper, upper, true},
      {"other word", skipText, keyOf("world"), false},
  };
  for (const Row& row : rows) EXPECT_EQ(row.row.matches(row.key), row.matches) << row.what;
  EXPECT_EQ(skipUpper.keySeq, upper.keySeq);
  // A penalty row keeps the hash of the sequence but not the sequence itself, in line with its
  // matching by text.
  EXPECT_EQ(biasUpper.keySeq, std::nullopt);
  EXPECT_EQ(biasUpper.keySeqHash, upper.keySeqHash());
  EXPECT_NE(skipUpper.id, skipText.id);
}

TEST(ExceptionRow, StoredFormKeepsLargeHashesExactly) {
  ExceptionRow row = ExceptionRow::hardSkip(keyOf("Hello"), "org.example.app", "Hello", kT0);
  row.stringHash = 0xFFFFFFFFFFFFFFFFULL;  // above 2^63
  row.keySeqHash = (1ULL << 53) + 1;       // above 2^53: not exact as a double
  row.windowStart = kT0 + 5;
  row.offeredInWindow = false;
  const std::string text = json(row).dump();
  // The number must appear in full as an unsigned integer; a signed or rounded form would no
  // longer match the key.
  EXPECT_NE(text.find("\"stringHash\":18446744073709551615"), std::string::npos) << text;
  EXPECT_NE(text.find("\"keySeqHash\":9007199254740993"), std::string::npos) << text;
  EXPECT_NE(text.find(row.id.uppercased()), std::string::npos);
  EXPECT_EQ(json::parse(text).get<ExceptionRow>(), row);

  // The top bit together with low bits is the hard case: as a double, the 7 would be rounded away.
  row.stringHash = (1ULL << 63) + 7;
  EXPECT_EQ(json::parse(json(row).dump()).get<ExceptionRow>().stringHash, (1ULL << 63) + 7);
}

TEST(ExceptionRow, OptionalKeysAndDecodingFailures) {
  const json learned = ExceptionRow::makeBias(keyOf("hello"), "", 0.4, 2, kT0);
  // Unset fields are left out of the object instead of being written as null.
  for (const char* absent : {"keySeq", "sampleText", "windowStart", "offeredInWindow"}) {
    EXPECT_FALSE(learned.contains(absent)) << absent;
  }
  json withNulls = learned;
  // On reading, null means the same as an absent key, and an unknown key is ignored.
  withNulls["windowStart"] = nullptr;
  withNulls["sampleText"] = nullptr;
  withNulls["other"] = 1;
  const auto read = withNulls.get<ExceptionRow>();
  EXPECT_EQ(read.windowStart, std::nullopt);
  EXPECT_EQ(read.offeredInWindow, std::nullopt);
  json lowerId = learned;
  lowerId["id"] = read.id.lowercased();  // readers take either case
  EXPECT_EQ(lowerId.get<ExceptionRow>().id, read.id);

  std::vector<std::pair<const char*, json>> broken;
  // Leaves out one required key at a time, so each failure can be traced to that key.
  for (const char* key : {"id", "scope", "stringHash", "kind", "bias", "undoCount", "createdAt", "updatedAt"}) {
    json j = learned;
    j.erase(key);
    broken.emplace_back(key, j);
  }
  // Starts from a valid object and replaces one value, so nothing else can cause the failure.
  auto with = [&](const char* key, json value) {
    json j = learned;
    j[key] = std::move(value);
    return j;
  };
  broken.emplace_back("kind 2", with("kind", 2));
  broken.emplace_back("negative hash", with("stringHash", -1));
  broken.emplace_back("hash as text", with("stringHash", "1"));
  broken.emplace_back("fractional count", with("undoCount", 1.5));
  broken.emplace_back("byte 256", with("keySeq", json::array({1, 256})));
  broken.emplace_back("offered as number", with("offeredInWindow", 1));
  broken.emplace_back("bad id", with("id", "not-a-uuid"));
  // Wrong types, values out of range and a malformed id all surface as the library's base
  // exception, so a caller needs one handler.
  for (const auto& [what, j] : broken) EXPECT_THROW((void)j.get<ExceptionRow>(), json::exception) << what;
}

TEST(ExceptionIndex, ThreeUndosInAWindowOfferARuleOnce) {
  ExceptionIndex index;
  const ExceptionKey key = keyOf("ghbdsn");
  EXPECT_EQ(index.recordUndo(key, "app.a", kT0), std::nullopt);
  // Each undo adds 0.2 to the penalty.
  EXPECT_DOUBLE_EQ(index.rows().at(0).bias, 0.2);
  EXPECT_EQ(index.recordUndo(key, "app.a", kT0 + kDay), std::nullopt);
  EXPECT_DOUBLE_EQ(index.rows().at(0).bias, 0.4);
  // The third undo inside the window returns the offer, with the count that led to it.
  EXPECT_EQ(index.recordUndo(key, "app.a", kT0 + 2 * kDay), (Escalation{key, "app.a", 3}));
  // Compared exactly: this is the double that 0.4 + 0.2 gives, one step above 0.6.
  EXPECT_EQ(index.rows().at(0).bias, 0.6000000000000001);
  // The offer is remembered in the row, so a fourth undo in the same window adds to the count but
  // asks nothing.
  EXPECT_EQ(index.recordUndo(key, "app.a", kT0 + 3 * kDay), std::nullopt);
  const ExceptionRow row = index.rows().at(0);
  EXPECT_EQ(row.undoCount, 4);
  // 0.6 + 0.2 would be 0.8, so the penalty stops at its cap of 0.75.
  EXPECT_EQ(row.bias, 0.75);
  EXPECT_EQ(row.offeredInWindow, true);
  EXPECT_EQ(row.keySeq, std::nullopt);
  EXPECT_EQ(index.rows().size(), 1u);
  // Undos of the same word by other keys still find the row by its text.
  EXPECT_EQ(index.recordUndo(keyOf("GHBDSN"), "app.a", kT0 + 3 * kDay), std::nullopt);
  EXPECT_EQ(index.rows().size(), 1u);
}

// The end of the window is inclusive: an undo exactly escalationWindow after the start counts as
// the second, and one a millisecond later opens a new window.
TEST(ExceptionIndex, WindowsEndAfterFourteenDays) {
  ExceptionIndex index;
  const ExceptionKey key = keyOf("ghbdsn");
  (void)index.recordUndo(key, "", kT0);
  (void)index.recordUndo(key, "", kT0 + ExceptionIndex::escalationWindow);  // still inside
  EXPECT_EQ(index.rows().at(0).undoCount, 2);
  const std::int64_t next = kT0 + ExceptionIndex::escalationWindow + 1;
  EXPECT_EQ(index.recordUndo(key, "", next), std::nullopt);  // a new window
  // The new window starts its count at 1 and clears the earlier offer, so the word can be offered
  // again.
  EXPECT_EQ(index.rows().at(0).undoCount, 1);
  EXPECT_EQ(index.rows().at(0).windowStart, next);
  EXPECT_EQ(index.rows().at(0).offeredInWindow, false);
  EXPECT_EQ(index.recordUndo(key, "", next - kDay), std::nullopt);  // a clock moved back counts inside
  // The third undo of this window, after the ones at `next` and a day before it, so the offer
  // comes with a count of 3.
  EXPECT_EQ(index.recordUndo(key, "", next + kDay), (Escalation{key, "", 3}));
}

// Each acceptance halves the penalty, 0.2 to 0.1 to 0.05 to 0.025, and a row below the floor of
// 0.05 is removed.
TEST(ExceptionIndex, AcceptanceHalvesPenaltiesAndForgetsSmallOnes) {
  ExceptionIndex index;
  const ExceptionKey key = keyOf("ghbdsn");
  (void)index.recordUndo(key, "app.a", kT0);
  const std::vector<ExceptionKey> accepted{key};
  index.accepted(accepted, "app.a", kT0 + 1);
  EXPECT_DOUBLE_EQ(index.rows().at(0).bias, 0.1);
  EXPECT_EQ(index.rows().at(0).updatedAt, kT0 + 1);
  index.accepted(accepted, "app.a", kT0 + 2);
  ASSERT_EQ(index.rows().size(), 1u);  // 0.05 is not below the floor
  index.accepted(accepted, "app.a", kT0 + 3);
  EXPECT_TRUE(index.rows().empty());

  // A capped row goes on the fourth acceptance.
  index.reload({ExceptionRow::makeBias(key, "app.a", 0.75, 4, kT0)});
  for (int i = 0; i < 3; ++i) index.accepted(accepted, "app.a", kT0);
  // Three halvings of 0.75 give 0.09375, which a double holds exactly. The fourth gives 0.046875,
  // under the floor.
  EXPECT_EQ(index.rows().at(0).bias, 0.09375);
  index.accepted(accepted, "app.a", kT0);
  EXPECT_TRUE(index.rows().empty());
}

TEST(ExceptionIndex, ScopesAddUpAndStayApart) {
  ExceptionIndex index;
  const ExceptionKey key = keyOf("ghbdsn");
  const ExceptionKey other = keyOf("ntrcn");
  const ExceptionRow rows[] = {
      ExceptionRow::makeBias(key, "app.a", 0.4, 2, kT0),
      ExceptionRow::makeBias(key, "", 0.2, 1, kT0),
      ExceptionRow::makeBias(key, "app.b", 0.4, 2, kT0),
      ExceptionRow::makeBias(other, "app.b", 0.04, 1, kT0),  // below the floor, swept on any acceptance
      ExceptionRow::hardSkip(other, "app.a", std::nullopt, kT0),
  };
  index.add(rows);
  // The application's own penalty and the every-application one add up: 0.4 + 0.2.
  EXPECT_EQ(index.bias(key, "app.a"), 0.6000000000000001);
  // app.c has no row of its own, so only the every-application 0.2 applies.
  EXPECT_EQ(index.bias(key, "app.c"), 0.2);
  EXPECT_TRUE(index.isHardSkipped(other, "app.a"));
  EXPECT_FALSE(index.isHardSkipped(other, "app.b"));
  // A penalty, however large, is not a hard skip; the two are asked for separately.
  EXPECT_FALSE(index.isHardSkipped(key, "app.a"));

  // An undo in an application never touches the every-application row.
  (void)index.recordUndo(key, "app.c", kT0);
  // The five rows added above plus a new one for app.c, appended at the end.
  EXPECT_EQ(index.rows().size(), 6u);
  EXPECT_EQ(index.rows().back().scope, "app.c");

  // Acceptance in app.a halves app.a's and the every-application rows only; the sweep
  // still removes app.b's small row of another word.
  const std::vector<ExceptionKey> keys{key};
  index.accepted(keys, "app.a", kT0 + 1);
  const auto after = index.rows();
  // Only the 0.04 row is swept. The rows after it move up one place, which is why the hard skip is
  // now at index 3.
  ASSERT_EQ(after.size(), 5u);
  EXPECT_DOUBLE_EQ(after[0].bias, 0.2);
  EXPECT_DOUBLE_EQ(after[1].bias, 0.1);
  // app.b's penalty for the same word keeps its 0.4, since the acceptance happened in app.a.
  EXPECT_DOUBLE_EQ(after[2].bias, 0.4);
  EXPECT_EQ(after[3].kind, ExceptionRow::Kind::hardSkip);
  EXPECT_EQ(after[4].scope, "app.c");
}

// An empty scope stands for every application, so one row answers for each scope asked about.
TEST(ExceptionIndex, EveryApplicationHardSkipHoldsEverywhere) {
  ExceptionIndex index;
  const ExceptionKey key = keyOf("ghbdsn");
  index.reload({ExceptionRow::hardSkip(key, "", "ghbdsn", kT0)});
  for (const char* scope : {"", "app.a", "app.b"}) EXPECT_TRUE(index.isHardSkipped(key, scope)) << scope;
  // A hard skip adds no penalty, so a caller that looked only at the bias would miss it.
  EXPECT_EQ(index.bias(key, "app.a"), 0.0);
}
