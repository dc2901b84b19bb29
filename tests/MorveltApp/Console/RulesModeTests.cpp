// "--rules" over a real encrypted rules database in a throw-away home, the key in an
// in-memory keyring, the drill on tiny models and real XKB layouts.

#include <gtest/gtest.h>

#include <regex>

#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "ClipRules/RulesDatabase.h"
#include "LayoutCore/ExceptionKey.h"
#include "MorveltApp/Console/ClipCheckMode.h"
#include "MorveltApp/Console/ConsoleFixtures.h"
#include "MorveltApp/Console/RulesMode.h"
#include "Platform/Secrets/KeyStore.h"
#include "support/TempHome.h"

namespace morvelt::console {
namespace {

using fixtures::Desk;
using fixtures::Lines;

// The key is kept in the keyring as its text, 64 hexadecimal characters, and store() hands the
// same text to the database. Both ways into the file have to agree, or a run could not read the
// rows a test has just written.
constexpr std::string_view kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
constexpr std::string_view kDevice = "0b7f2d6e-3f0a-4c4e-9d5e-1a2b3c4d5e6f";

// One user's setup for the mode: a home, a keyring and a drill desk. rules() builds a fresh
// environment and output for each call, so what one call leaves to the next lives in the database
// file and the keyring, much as between two launches of the program. The constructors store a good
// key, and a test that wants a bad one replaces it afterwards.
struct RulesDesk {
  morvelt::testing::TempHome home;
  std::shared_ptr<clip::InMemoryKeychain> keychain = std::make_shared<clip::InMemoryKeychain>();
  Desk desk;

  RulesDesk() { storeKey(kKey); }
  explicit RulesDesk(Desk d) : desk(std::move(d)) { storeKey(kKey); }

  // Writes the text as raw bytes without checking it, which lets a test plant something that is no
  // key. A second call replaces the key, while the device identity is written again with the same
  // value.
  void storeKey(std::string_view key) {
    keychain->write(clip::Bytes(key.begin(), key.end()), clip::SystemKeychain::service, clip::DatabaseKey::account);
    keychain->write(clip::Bytes(kDevice.begin(), kDevice.end()), clip::SystemKeychain::service,
                    clip::DeviceIdentity::account);
  }
  // Only names the path and creates nothing, so a test can ask whether the file exists to learn if
  // a run got as far as opening it.
  [[nodiscard]] std::filesystem::path database() const { return home.dataHome() / "Morvelt" / "rules.db"; }

  [[nodiscard]] RulesEnvironment environment() const {
    RulesEnvironment e;
    // The lambda owns a share of the keychain instead of capturing this object. It is still the
    // same keychain, so a failReads or storeKey done earlier by the test is seen by the run.
    auto k = keychain;
    e.keychain = [k] { return k; };
    e.database = database();
    e.appBuild = "test";
    // A constant time keeps a run independent of the real clock.
    e.now = [] { return std::int64_t{1'700'000'000'000}; };
    e.engine = desk.environment();
    return e;
  }
  [[nodiscard]] Desk::Run rules(Lines args) const {
    CapturedOutput out;
    const int status = runRules(args, out, environment());
    return {status, out.lines()};
  }
  // Writes rows through the store the application uses.
  void store(const std::vector<layout::ExceptionRow>& rows) const {
    // Opens with kKey itself, not with what the keyring holds at the moment. A test that swaps the
    // key must therefore call store() for the old one and storeKey() for the new one, in that
    // order.
    auto db = rules::RulesDatabase::open(database(), kKey, "test");
    rules::SQLiteExceptionStore store(db, std::string(kDevice));
    // Loading comes before saving, and both must succeed. A failed ASSERT returns from this helper
    // alone; the calling test goes on, with the failure recorded.
    ASSERT_TRUE(store.load().ok());
    ASSERT_TRUE(store.save(rows).ok());
    // The handle is closed here so that the run which follows opens the file by itself and reads
    // what was really written.
    db->close();
  }
};

// Gives a row a known id, because the listing prints its first eight digits in capitals:
// 0a1b2c3d-… is shown as 0A1B2C3D. The text must be a well-formed UUID, since the parsed result is
// dereferenced directly.
layout::ExceptionRow row(std::string_view id, layout::ExceptionRow row) {
  row.id = *Uuid::parse(id);
  return row;
}

TEST(RulesMode, ListsTheStoredRulesByShapeOnly) {
  RulesDesk rules;
  // A database that does not exist yet is created with the keyring's key.
  auto run = rules.rules({});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lines, (Lines{"база: " + rules.database().string(), "правил немає"}));

  const auto key = *layout::ExceptionKey::fromString("ghbdsn");
  // The numbers 0.4 and 2 of the first row come back in the listing as "штраф 0.40" and
  // "скасувань: 2". The second row does hold its word, and the listing may give away no more than
  // its size, six for the six letters of "ghbdsn".
  rules.store({row("0a1b2c3d-0000-4000-8000-000000000001", layout::ExceptionRow::makeBias(key, "", 0.4, 2, 5)),
               row("fe1b2c3d-0000-4000-8000-000000000002",
                   layout::ExceptionRow::hardSkip(key, "org.example.editor", std::string("ghbdsn"), 6))});
  run = rules.rules({"--verbose"});  // other arguments are ignored
  EXPECT_EQ(run.status, 0);
  // Whole lines are compared, so a listing that printed the stored word anywhere would fail here.
  EXPECT_EQ(run.lines, (Lines{"база: " + rules.database().string(),
                              "  0A1B2C3D  ‹слово не зберігається для штрафів›  штраф 0.40  [скрізь]  скасувань: 2",
                              "  FE1B2C3D  слово ‹6u16 6g›  не чіпати  [org.example.editor]  скасувань: 0"}));
}

TEST(RulesMode, ClearDeletesEveryRuleAndWinsOverTheDrill) {
  RulesDesk rules;
  const auto key = *layout::ExceptionKey::fromString("ghbdsn");
  rules.store({layout::ExceptionRow::makeBias(key, "", 0.2, 1, 5)});
  // The drill stands first on the command line and has a valid word, yet none of its lines may
  // appear: "--clear" wins whatever the order.
  auto run = rules.rules({"--drill", "ghbdsn", "--clear"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lines, (Lines{"база: " + rules.database().string(), "стерто"}));
  // "--drill" with no text after it gives the plain listing, which here also proves that the rule
  // is gone from the file.
  EXPECT_EQ(rules.rules({"--drill"}).lines, (Lines{"база: " + rules.database().string(), "правил немає"}));
}

// Each line matched whole; margins as patterns, everything else literally.
void expectLines(const Lines& lines, const std::vector<std::string>& patterns) {
  // The sizes must agree before the loop, which uses one index for both lists. On a mismatch the
  // helper returns and prints all the lines it got.
  ASSERT_EQ(lines.size(), patterns.size()) << ::testing::PrintToString(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // regex_match has to cover the entire line, so text added at either end is a failure.
    // Brackets, parentheses and dots meant literally must be escaped in the patterns, as in
    // "\\[скрізь\\]".
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << i << ": " << lines[i];
  }
}

// Pins the form of a margin and not its value, which comes from the models: 3.07 matches. There is
// no place for a sign, so -3.07 would fail.
const std::string kMargin = "[0-9]+\\.[0-9]{2}";

TEST(RulesMode, DrillEscalatesUntilThePenaltyStopsTheCorrection) {
  RulesDesk rules;
  const auto key = *layout::ExceptionKey::fromString("ghbdsn");
  // The stored rule is about another word than the drilled one. It must show up in the closing
  // list of the user's rules and leave the drill alone, which still starts at penalty 0.00.
  rules.store({row("0a1b2c3d-0000-4000-8000-000000000001", layout::ExceptionRow::makeBias(key, "", 0.4, 2, 5))});
  const auto run = rules.rules({"--drill", "ckjdj"});
  EXPECT_EQ(run.status, 0);
  // The offer comes on the third undo; the penalty alone stops the correction on the fourth.
  expectLines(
      run.lines,
      {"база: .*rules\\.db", "до: «слово»  Δ " + kMargin + "  штраф 0\\.00",
       "після 1 скасувань: «слово»  Δ " + kMargin + "  штраф 0\\.20",
       "після 2 скасувань: «слово»  Δ " + kMargin + "  штраф 0\\.40",
       "після 3 скасувань: «слово»  Δ " + kMargin + "  штраф 0\\.60", "   → пропозиція правила після 3 скасувань",
       "після 4 скасувань: «ckjdj»  \\(без змін\\)  штраф 0\\.75", "   → штраф сам зупинив виправлення",
       "з правилом: «ckjdj»  \\(без змін\\)  штраф 0\\.75", "",
       "ваші правила:", "  0A1B2C3D  ‹слово не зберігається для штрафів›  штраф 0\\.40  \\[скрізь\\]  скасувань: 2"});
  // Nothing of the drill reached the database.
  EXPECT_EQ(rules.rules({}).lines.size(), 2u);
}

TEST(RulesMode, DrillOfSeveralWordsExplainsWhyNoRuleIsOffered) {
  RulesDesk rules;
  const auto run = rules.rules({"--drill", "ghbdsn ckjdj"});
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> patterns{"база: .*",
                                    "до: «привіт слово»  Δ " + kMargin + " " + kMargin + "  штраф 0\\.00 0\\.00"};
  // Entry n - 1 holds the penalties after undo n, one for each word. They grow by 0.20 up to 0.60
  // and then stop at 0.75 instead of reaching 0.80. Unlike the single word, which 0.75 leaves
  // uncorrected, the two words together are still corrected at that penalty, so the drill runs
  // through all eight undos.
  const char* penalties[] = {"0\\.20 0\\.20", "0\\.40 0\\.40", "0\\.60 0\\.60", "0\\.75 0\\.75",
                             "0\\.75 0\\.75", "0\\.75 0\\.75", "0\\.75 0\\.75", "0\\.75 0\\.75"};
  for (int n = 1; n <= 8; ++n) {
    patterns.push_back("після " + std::to_string(n) + " скасувань: «привіт слово»  Δ " + kMargin + " " + kMargin +
                       "  штраф " + penalties[n - 1]);
    // The offer line is expected twice after the third undo, as two words reach the threshold in
    // the same round.
    if (n == 3) patterns.insert(patterns.end(), 2, "   → пропозиція правила після 3 скасувань");
  }
  patterns.insert(patterns.end(), {"", "2 слів — застосунок правила НЕ запропонує:",
                                   "   скасований абзац не є згодою перестати виправляти кожне слово в ньому\\.",
                                   "   далі — що зробило б правило, якби його все ж записали:",
                                   "з правилом: «ghbdsn ckjdj»  \\(без змін\\)  штраф 0\\.75 0\\.75", "",
                                   "ваші правила:", "правил немає"});
  expectLines(run.lines, patterns);
}

// A text that is not corrected is no failure: the status is 0, the line carries no margin or
// penalty, and no undo round is played.
TEST(RulesMode, DrillOfATextLeftAloneHasNothingToUndo) {
  RulesDesk rules;
  const auto run = rules.rules({"--drill", "hello"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lines, (Lines{"база: " + rules.database().string(), "до: «hello»  (без змін)",
                              "нічого виправляти — нічого й скасовувати"}));
}

TEST(RulesMode, DrillOverOneLayoutSaysWhereItCameFrom) {
  // With a single layout there is nothing to convert to, so "ghbdsn" stays as typed although the
  // other tests see it corrected. The origin text has to be printed before the result, because it
  // explains why.
  Desk one({&fixtures::us()});
  one.origin = "DISPLAY не задано, тож файла /k немає — типова розкладка XKB (us)";
  RulesDesk rules(one);
  const auto run = rules.rules({"--drill", "ghbdsn"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lines, (Lines{"база: " + rules.database().string(),
                              "  лише одна розкладка — звідки: DISPLAY не задано, тож файла /k немає — типова "
                              "розкладка XKB (us)",
                              "до: «ghbdsn»  (без змін)", "нічого виправляти — нічого й скасовувати"}));
}

// A console mode has no window of its own: the keyring is read without its graphical unlock
// prompt, so a locked keyring is said at once instead of waiting for an answer on the desktop.
TEST(RulesMode, TheConsoleModesReadTheKeyringWithoutItsPrompt) {
  // Takes the keychain factories from the real environments instead of the in-memory ones. The
  // test asks the store for its setting and reads no key from it.
  const std::function<std::shared_ptr<clip::KeychainStore>()> keychains[] = {RulesEnvironment::system().keychain,
                                                                             ClipCheckEnvironment::system().keychain};
  for (const auto& make : keychains) {
    const auto keychain = make();
    const auto* system = dynamic_cast<const clip::SystemKeychain*>(keychain.get());
    // The factory returns the base type, so the cast yields null for any other store; the check
    // has to stop the test before the pointer is used.
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->promptsToUnlock());
  }
}

TEST(RulesMode, FailuresEndWithStatusOne) {
  // Pairs a keyring status with the start of the message it must give. Only the start is compared,
  // because the last message goes on after its colon.
  for (const auto& [status, said] :
       {std::pair{keystatus::interactionNotAllowed, "помилка: сховище ключів заблоковано — розблокуйте його"},
        std::pair{keystatus::notAvailable, "помилка: сховища ключів немає — жодна служба Secret Service не відповідає"},
        std::pair{keystatus::timedOut, "помилка: сховище ключів не відповідає"},
        std::pair{keystatus::param, "помилка: could not read from the keyring: "}}) {
    // The keyring stays locked, or refuses: nothing is opened.
    RulesDesk rules;
    rules.keychain->failReads(status);
    const auto run = rules.rules({});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_TRUE(run.lines[0].starts_with(said)) << run.lines[0];
    // The key is read before the database is touched, so a refused read must not leave a new file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(rules.database()));
  }
  {
    // What the keyring holds is no key: it is left alone, and said so.
    RulesDesk rules;
    rules.storeKey("not a key");
    const auto run = rules.rules({});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines, Lines{"помилка: " + clip::DatabaseKey::Failure::storedKeyIsMalformed().describe()});
  }
  {
    // The database was made with another key: it does not open, and the key is never shown.
    RulesDesk rules;
    // Creates the file under the first key, even with no rows. Without this step the run would
    // find no database, make one with the new key and succeed.
    rules.store({});
    rules.storeKey("ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100");
    const auto run = rules.rules({});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_TRUE(run.lines[0].starts_with("помилка: ")) << run.lines[0];
    // The first eight digits of the new key stand for the whole: if the message quoted the key
    // from its start, they would be found.
    EXPECT_EQ(run.lines[0].find("ffeeddcc"), std::string::npos);
  }
  {
    // The drill's failures come after the database line.
    Desk broken;
    broken.modelFailure = "notAModelFile";
    RulesDesk rules(broken);
    EXPECT_EQ(rules.rules({"--drill", "ghbdsn"}).lines,
              (Lines{"база: " + rules.database().string(), "помилка: notAModelFile"}));
    // No layouts at all ends with status 1, whereas a single layout is still a finished run with
    // status 0.
    Desk none({}, std::nullopt);
    none.origin = "X-сервер :3";
    RulesDesk empty(none);
    const auto run = empty.rules({"--drill", "ghbdsn"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines, (Lines{"база: " + empty.database().string(), "немає розкладок", "  звідки: X-сервер :3"}));
  }
}

}  // namespace
}  // namespace morvelt::console
