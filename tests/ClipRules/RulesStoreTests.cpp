#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include "ClipCore/DatabaseKey.h"
#include "ClipRules/RulesDatabase.h"
#include "ClipRules/RulesMigration.h"

#include "support/TempHome.h"

namespace morvelt::rules {
namespace {

using keytap::AppPolicyBits;
using keytap::AppProfile;
using layout::ExceptionRow;

Uuid id(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "0000abcd-0000-4000-8000-%012d", n);
  return *Uuid::parse(text);
}

ExceptionRow exception(int n, std::int64_t createdAt) {
  ExceptionRow row;
  row.id = id(n);
  row.scope = n % 2 == 0 ? "" : "com.example.app";
  row.kind = n % 3 == 0 ? ExceptionRow::Kind::hardSkip : ExceptionRow::Kind::bias;
  row.stringHash = 0xF000'0000'0000'0000ULL + static_cast<std::uint64_t>(n);  // top bit set
  row.bias = 0.25 * n;
  row.undoCount = n;
  row.createdAt = createdAt;
  row.updatedAt = createdAt;
  if (n % 2 == 1) {
    row.keySeq = std::vector<std::uint8_t>{5, 0, 4, 2};
    row.keySeqHash = 0x8000'0000'0000'0001ULL;
    row.sampleText = "ghbdsn";
    row.windowStart = createdAt + 1;
    row.offeredInWindow = n % 4 == 1;
  }
  return row;
}

class RulesStoreTest : public ::testing::Test {
 protected:
  RulesStoreTest() : database(RulesDatabase::open(RulesDatabase::standardURL(), clip::DatabaseKey::generate(), "9")) {}
  SQLiteExceptionStore exceptions(std::string device = "device-a") {
    return SQLiteExceptionStore(database, std::move(device), [this] { return now; });
  }
  SQLiteProfileStore profiles(std::string device = "device-a") {
    return SQLiteProfileStore(database, std::move(device), [this] { return now; });
  }
  std::vector<clip::SQLRow> rows(const std::string& sql) {
    return database->withConnection([&](clip::ClipDatabase::Session& s) { return s.query(sql); });
  }
  static std::vector<ExceptionRow> stamped(std::vector<ExceptionRow> list, std::int64_t at) {
    for (auto& r : list) r.updatedAt = at;
    return list;
  }

  testing::TempHome home;
  std::shared_ptr<clip::ClipDatabase> database;
  std::int64_t now = 1'700'000'000'000;
};

TEST_F(RulesStoreTest, TheRulesFileLivesInTheDataFolder) {
  EXPECT_EQ(RulesDatabase::standardURL(), home.dataHome() / "Morvelt" / "rules.db");
  EXPECT_EQ(database->schemaVersion(), 3);
}

TEST_F(RulesStoreTest, ExceptionRowsSurviveSaveAndLoadStampedWithTheSaveTime) {
  const std::vector<ExceptionRow> list = {exception(3, 300), exception(1, 100), exception(2, 200)};
  auto store = exceptions();
  ASSERT_TRUE(store.save(list).ok());
  const auto loaded = store.load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().describe();
  EXPECT_EQ(*loaded, stamped({list[1], list[2], list[0]}, now));
  // Hashes keep their bits: the top bit makes the stored integer negative.
  EXPECT_EQ(
      rows("SELECT string_hash < 0, key_seq_hash < 0 FROM word_exception WHERE key_seq_hash IS NOT NULL;"),
      (std::vector<clip::SQLRow>{{clip::SQLValue(1), clip::SQLValue(1)}, {clip::SQLValue(1), clip::SQLValue(1)}}));
}

TEST_F(RulesStoreTest, SavingLessSoftDeletesAndSavingAgainRevivesTheSameRows) {
  const std::vector<ExceptionRow> list = {exception(1, 100), exception(2, 200)};
  ASSERT_TRUE(exceptions("device-a").save(list).ok());
  now += 1000;
  ASSERT_TRUE(exceptions("device-b").save({}).ok());
  EXPECT_EQ(exceptions().load().value(), std::vector<ExceptionRow>{});
  EXPECT_EQ(rows("SELECT count(*) FROM word_exception WHERE deleted=1 AND deleted_at=1700000001000;"),
            (std::vector<clip::SQLRow>{{clip::SQLValue(2)}}));
  now += 1000;
  ASSERT_TRUE(exceptions("device-b").save(list).ok());
  EXPECT_EQ(exceptions().load().value(), stamped(list, now));
  EXPECT_EQ(rows("SELECT DISTINCT origin_device_id, deleted, deleted_at FROM word_exception;"),
            (std::vector<clip::SQLRow>{{clip::SQLValue("device-a"), clip::SQLValue(0), clip::SQLValue::null()}}));
}

TEST_F(RulesStoreTest, RowsThatDoNotDecodeAreLeftOutOfTheLoad) {
  ASSERT_TRUE(exceptions().save({exception(1, 100)}).ok());
  const std::string insert =
      "INSERT INTO word_exception(id, scope, kind, string_hash, created_at, updated_at, origin_device_id, "
      "window_start) VALUES(?, ?, ?, 1, 5, 5, 'd', ?);";
  struct Row {
    const char* name;
    std::vector<clip::SQLValue> values;
  };
  const std::vector<Row> bad = {
      {"kind 2", {id(10).uppercased(), "", 2, clip::SQLValue::null()}},
      {"scope not text", {id(11).uppercased(), clip::Bytes{1}, 0, clip::SQLValue::null()}},
      {"id not a UUID", {"not-a-uuid", "", 0, clip::SQLValue::null()}},
      {"window start beyond 64 bits", {id(12).uppercased(), "", 0, 1e300}},
  };
  for (const auto& row : bad) {
    SCOPED_TRACE(row.name);
    database->withConnection([&](clip::ClipDatabase::Session& s) { s.execute(insert, row.values); });
  }
  // A lower-case identifier and a real kind still read.
  database->withConnection([&](clip::ClipDatabase::Session& s) {
    s.execute(insert, {id(13).lowercased(), "", 1.0, 2.9});
  });
  const auto loaded = exceptions().load().value();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].id, id(13));  // created earlier
  EXPECT_EQ(loaded[0].windowStart, 2);
}

TEST_F(RulesStoreTest, SavesLargerThanTheParameterLimitWork) {
  const int limit = database->withConnection([](clip::ClipDatabase::Session& s) { return s.variableLimit(); });
  std::vector<ExceptionRow> list;
  for (int n = 0; n < limit + 10; ++n) list.push_back(exception(n, n));
  ASSERT_TRUE(exceptions().save(list).ok());
  list.erase(list.begin(), list.begin() + 5);
  ASSERT_TRUE(exceptions().save(list).ok());
  EXPECT_EQ(rows("SELECT sum(deleted=0), sum(deleted=1) FROM word_exception;"),
            (std::vector<clip::SQLRow>{{clip::SQLValue(limit + 5), clip::SQLValue(5)}}));
}

TEST_F(RulesStoreTest, AfterAFailedLoadNoSaveErasesTheStoredRows) {
  ASSERT_TRUE(exceptions().save({exception(1, 100), exception(2, 200)}).ok());
  ASSERT_TRUE(profiles().save({{"a.app", AppPolicyBits(1)}}).ok());
  auto exceptionStore = exceptions();
  auto profileStore = profiles();
  database->execute("ALTER TABLE word_exception RENAME TO hidden_exceptions;");
  database->execute("ALTER TABLE app_profile RENAME TO hidden_profiles;");
  EXPECT_FALSE(exceptionStore.load().ok());
  EXPECT_FALSE(profileStore.load().ok());
  database->execute("ALTER TABLE hidden_exceptions RENAME TO word_exception;");
  database->execute("ALTER TABLE hidden_profiles RENAME TO app_profile;");

  auto copy = exceptionStore;  // copies share what the store knows
  EXPECT_EQ(copy.save({}).error().kind, layout::ExceptionStoreFailure::Kind::notLoaded);
  EXPECT_FALSE(profileStore.save({}).ok());
  EXPECT_EQ(rows("SELECT (SELECT count(*) FROM word_exception WHERE deleted=0) + "
                 "(SELECT count(*) FROM app_profile WHERE deleted=0);"),
            (std::vector<clip::SQLRow>{{clip::SQLValue(3)}}));
  // Once the rows have loaded, whole-set saves go through again.
  ASSERT_EQ(exceptionStore.load().value().size(), 2u);
  EXPECT_TRUE(copy.save({}).ok());
}

TEST_F(RulesStoreTest, ProfilesSurviveAndTheOmittedOnesBecomeTombstones) {
  auto store = profiles();
  ASSERT_TRUE(store.save({{"first.app", AppPolicyBits(0x01)}, {"second.app", AppPolicyBits(0x42)}}).ok());
  now += 10;
  ASSERT_TRUE(store.save({{"second.app", AppPolicyBits(0x80)}}).ok());
  EXPECT_EQ(store.load().value(), (std::vector<AppProfile>{{"second.app", AppPolicyBits(0x80)}}));
  EXPECT_EQ(rows("SELECT scope_key, deleted, created_at, updated_at FROM app_profile ORDER BY scope_key;"),
            (std::vector<clip::SQLRow>{
                {clip::SQLValue("first.app"), clip::SQLValue(1), clip::SQLValue(now - 10), clip::SQLValue(now)},
                {clip::SQLValue("second.app"), clip::SQLValue(0), clip::SQLValue(now - 10), clip::SQLValue(now)}}));

  database->execute(
      "INSERT INTO app_profile(scope_kind, scope_key, policy, created_at, updated_at, origin_device_id) "
      "VALUES(0, 'too.big', 256, 1, 1, 'd'), (1, 'other.kind', 1, 1, 1, 'd');");
  EXPECT_EQ(store.load().value(), (std::vector<AppProfile>{{"second.app", AppPolicyBits(0x80)}}));
  // Of two entries for one application the later wins.
  ASSERT_TRUE(store.save({{"dup.app", AppPolicyBits(1)}, {"dup.app", AppPolicyBits(2)}}).ok());
  EXPECT_EQ(store.load().value(), (std::vector<AppProfile>{{"dup.app", AppPolicyBits(2)}}));
}

class RulesMigrationTest : public RulesStoreTest {
 protected:
  std::filesystem::path legacy(const char* name) const { return home.dataHome() / "com.hollowmarsh.morvelt" / name; }
  void write(const char* name, const std::string& text) {
    std::filesystem::create_directories(legacy(name).parent_path());
    std::ofstream(legacy(name), std::ios::binary) << text;
  }
  RulesMigration::Outcome migrate() {
    return RulesMigration::run(legacy("exceptions.json"), legacy("profiles.json"), *database, "device-m",
                               [this] { return now; });
  }
  bool moved(const char* name) const {
    return !std::filesystem::exists(legacy(name)) &&
           std::filesystem::exists(legacy(name).string() + std::string(RulesMigration::movedSuffix));
  }
  std::string exceptionsJSON() const {
    return nlohmann::json(std::vector<ExceptionRow>{exception(1, 100), exception(2, 200)}).dump();
  }
};

TEST_F(RulesMigrationTest, TheLegacyFilesMoveOnceAndTheirRulesLoad) {
  write("exceptions.json", exceptionsJSON());
  write("profiles.json", R"([{"bundleID": "a.app", "policy": 3}, {"bundleID": "b.app", "policy": 255}])");
  write("exceptions.json.migrated", "an older copy");
  EXPECT_EQ(migrate(), RulesMigration::Outcome::moved(2, 2));
  EXPECT_TRUE(moved("exceptions.json"));
  EXPECT_TRUE(moved("profiles.json"));
  EXPECT_EQ(exceptions().load().value(), stamped({exception(1, 100), exception(2, 200)}, now));
  EXPECT_EQ(profiles().load().value(),
            (std::vector<AppProfile>{{"a.app", AppPolicyBits(3)}, {"b.app", AppPolicyBits(255)}}));
  EXPECT_EQ(migrate(), RulesMigration::Outcome::nothingToMove());
}

TEST_F(RulesMigrationTest, OutcomesWithoutAMove) {
  // Neither file: nothing touches the database (a closed one would throw).
  auto closed = RulesDatabase::open(home.root() / "other" / "rules.db", clip::DatabaseKey::generate(), "1");
  closed->close();
  EXPECT_EQ(RulesMigration::run(legacy("exceptions.json"), legacy("profiles.json"), *closed, "d"),
            RulesMigration::Outcome::nothingToMove());

  // Malformed profiles: nothing is written, even though the exceptions were fine.
  write("exceptions.json", exceptionsJSON());
  write("profiles.json", R"([{"bundleID": "a.app", "policy": 256}])");
  const auto outcome = migrate();
  EXPECT_EQ(outcome.kind, RulesMigration::Outcome::Kind::unreadable);
  EXPECT_NE(outcome.description.find("profiles.json"), std::string::npos) << outcome;
  EXPECT_EQ(rows("SELECT count(*) FROM word_exception;"), (std::vector<clip::SQLRow>{{clip::SQLValue(0)}}));
  EXPECT_FALSE(moved("exceptions.json"));

  // A soft-deleted row is enough to leave the files alone for good.
  std::filesystem::remove(legacy("profiles.json"));
  ASSERT_TRUE(exceptions().save({exception(7, 1)}).ok());
  ASSERT_TRUE(exceptions().save({}).ok());
  EXPECT_EQ(migrate(), RulesMigration::Outcome::databaseNotEmpty());
  EXPECT_TRUE(std::filesystem::exists(legacy("exceptions.json")));
}

TEST_F(RulesMigrationTest, AnEmptyExceptionsFileMovesWithNothingInIt) {
  write("exceptions.json", "");
  EXPECT_EQ(migrate(), RulesMigration::Outcome::moved(0, 0));
  EXPECT_TRUE(moved("exceptions.json"));
}

TEST_F(RulesMigrationTest, AFailedSaveLeavesNothingHalfMoved) {
  write("exceptions.json", exceptionsJSON());
  write("profiles.json", R"([{"bundleID": "a.app", "policy": 3}])");
  database->execute("CREATE TRIGGER refuse BEFORE INSERT ON app_profile BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  EXPECT_THROW(migrate(), clip::ClipDatabase::Failure);
  EXPECT_EQ(rows("SELECT count(*) FROM word_exception;"), (std::vector<clip::SQLRow>{{clip::SQLValue(0)}}));
  EXPECT_FALSE(moved("exceptions.json"));
  EXPECT_FALSE(moved("profiles.json"));
  database->execute("DROP TRIGGER refuse;");
  EXPECT_EQ(migrate(), RulesMigration::Outcome::moved(2, 1));
}

}  // namespace
}  // namespace morvelt::rules
