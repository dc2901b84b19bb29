/*
 * Exercises ClipDatabase against real files in a temporary home: key check, creation, migration,
 * sessions, error reports, read-only opening and closing. The fixture keeps one key for the whole
 * test, so a database can be closed and opened again to see what truly reached the disk. Failures
 * are caught by failureOf() and compared as values, which fixes their wording as well as their
 * kind. Work runs through withConnection(), one turn at a time, and the tests hold it to that
 * across threads and when a turn tries to start another.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipSchema.h"
#include "ClipCore/DatabaseKey.h"
#include "support/TempHome.h"
#include "support/UnwritableFile.h"

namespace morvelt::clip {
namespace {

using Failure = ClipDatabase::Failure;

// Reads in binary and whole, so that two readings can be compared byte for byte.
std::string readFile(const std::filesystem::path& path) {
  std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Only the nine permission bits are kept. `info` starts zeroed, so a stat that fails gives 0,
// which matches none of the modes expected below.
unsigned modeOf(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// GoogleTest builds a new fixture for each test, so no test sees the files or the key of another.
// Every open() within one test uses the same key, and "42" is the build text that the
// schema_version row is expected to show.
class ClipDatabaseTest : public ::testing::Test {
 protected:
  std::filesystem::path folder() const { return home.dataHome() / "Morvelt"; }
  std::filesystem::path file(const char* name = "clip.db") const { return folder() / name; }
  std::unique_ptr<ClipDatabase> open(const ClipDatabase::Schema& schema = ClipDatabase::Schema::clip(),
                                     const char* name = "clip.db") {
    return std::make_unique<ClipDatabase>(file(name), key, "42", schema);
  }
  // The clipboard schema cut down to its first version, as an older build wrote it.
  static ClipDatabase::Schema clipV1() {
    ClipDatabase::Schema schema = ClipDatabase::Schema::clip();
    schema.version = 1;
    // Version and migrations have to go down together: the version is what the file is brought to,
    // the map holds the steps for getting there.
    schema.migrations.erase(2);
    return schema;
  }

  testing::TempHome home;
  std::string key = DatabaseKey::generate();
};

// Runs the body and hands back the Failure it throws. Other exceptions pass through and end the
// test. If nothing is thrown, the test is already marked as failed, so the returned closed() is
// only there to give the caller a value and can't turn into a pass.
template <class F>
Failure failureOf(F&& body) {
  try {
    body();
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "no ClipDatabase::Failure was thrown";
  return Failure::closed();
}

TEST_F(ClipDatabaseTest, RefusesAMalformedKeyBeforeTouchingTheDisk) {
  // The first and fourth values have 64 characters and fail on the last one alone, an upper-case
  // letter and a space. The second and third are one character too short and one too long.
  for (const std::string& bad : {std::string(63, 'a') + "A", std::string(63, 'a'), std::string(65, 'a'),
                                 std::string(63, 'a') + " ", std::string()}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(failureOf([&] { ClipDatabase(file(), bad, "1", ClipDatabase::Schema::clip()); }), Failure::badKey());
  }
  // The folder must not exist even after several attempts, so the key has to be checked before the
  // constructor creates anything.
  EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(ClipDatabaseTest, ANewFileIsCreatedPrivateEncryptedAndAtTheSchemaVersion) {
  struct Row {
    const char* name;
    const ClipDatabase::Schema* schema;
    std::int64_t version;
  };
  for (const Row& row :
       {Row{"clip.db", &ClipDatabase::Schema::clip(), 2}, Row{"rules.db", &ClipDatabase::Schema::rules(), 3}}) {
    SCOPED_TRACE(row.name);
    auto db = open(*row.schema, row.name);
    EXPECT_EQ(db->schemaVersion(), row.version);
    const auto rows = db->withConnection([](ClipDatabase::Session& s) {
      // The comparison turns the changing time into a fixed 1, so the whole row can be compared.
      return s.query("SELECT version, detector_version, app_build, applied_at > 1600000000000 FROM schema_version;");
    });
    // A new file gets a single row holding the final version, even when that is 2 or 3. Only a
    // file that existed before gets a row for each version added to it.
    EXPECT_EQ(rows, (std::vector<SQLRow>{{SQLValue(row.version), SQLValue(1), SQLValue("42"), SQLValue(1)}}));
    EXPECT_EQ(db->cipherVersion().value_or("").substr(0, 2), "4.");
    // Closed first, so that what the connection wrote is in the main file when its bytes and mode
    // are examined.
    db->close();
    EXPECT_TRUE(ClipDatabase::fileLooksEncrypted(file(row.name)));
    EXPECT_EQ(modeOf(file(row.name)), 0600u);
  }
  EXPECT_EQ(modeOf(folder()), 0700u);
  // A file that an earlier build left readable to others is made private when it opens.
  std::filesystem::permissions(file(), std::filesystem::perms(0644));
  open()->close();
  EXPECT_EQ(modeOf(file()), 0600u);
}

TEST_F(ClipDatabaseTest, OpensOnlyWithItsOwnKey) {
  // The temporary database is destroyed at the end of the statement, so the next open() has to
  // read the row back from disk.
  open()->execute("INSERT INTO device(id, name, last_seen_at) VALUES('d', 'Mac', 1);");
  EXPECT_EQ(open()->scalar("SELECT name FROM device WHERE id=?;", {"d"}), "Mac");

  const std::string otherKey = DatabaseKey::generate();
  const auto failure = failureOf([&] { ClipDatabase(file(), otherKey, "1", ClipDatabase::Schema::clip()); });
  // The other key is well formed, so it passes the key check and the error only appears when
  // SQLite reads the file: kind sql, not badKey.
  EXPECT_EQ(failure.kind(), Failure::Kind::sql);
  // Neither the key that was tried nor the right one may appear in the error text.
  EXPECT_EQ(failure.describe().find(otherKey), std::string::npos);
  EXPECT_EQ(failure.describe().find(key), std::string::npos);
}

// What kept a file from being read or written, by SQLite's result code and the errno behind it:
// the application says what to do from it, the log keeps the code.
TEST(ClipDatabaseFailure, SaysWhatKeptTheFileAsAUserCanActOnIt) {
  using F = ClipDatabase::Failure;
  // An extended SQLite code keeps the primary code in its low byte: 10 | (13 << 8) is 3338, still
  // an I/O error. For code 10 the errno then decides, ENOSPC giving diskFull and EIO or no errno
  // giving ioError. Code 14 is split the same way, EACCES to readOnly and ENOENT to missing.
  const std::pair<F, StorageFault> cases[] = {
      {F::sql("attempt to write a readonly database", "UPDATE", 8), StorageFault::readOnly},
      {F::sql("access permission denied", "", 3), StorageFault::readOnly},
      {F::sql("database or disk is full", "", 13), StorageFault::diskFull},
      {F::sql("disk I/O error", "", 10 | (13 << 8), ENOSPC), StorageFault::diskFull},
      {F::sql("disk I/O error", "", 10 | (4 << 8), EIO), StorageFault::ioError},
      {F::sql("disk I/O error", "", 10), StorageFault::ioError},
      {F::sql("database disk image is malformed", "", 11), StorageFault::damaged},
      {F::sql("file is not a database", "", 26), StorageFault::wrongKey},
      {F::sql("database is locked", "", 5), StorageFault::inUse},
      {F::sql("no such column: sample", "SELECT", 1), StorageFault::unknown},
      {F::cannotOpen("unable to open database file", 14, EACCES), StorageFault::readOnly},
      {F::cannotOpen("unable to open database file", 14, ENOENT), StorageFault::missing},
      {F::schemaTooNew(9, 3), StorageFault::newerVersion},
      {F::badKey(), StorageFault::wrongKey},
      {F::notEncrypted(), StorageFault::damaged},
      {F::closed(), StorageFault::unknown},
  };
  for (const auto& [failure, fault] : cases) {
    EXPECT_EQ(failure.fault(), fault) << failure.message() << " " << failure.code();
  }
  // SQLite's code wins over the errno when there is one; the errno is used only when that code is
  // 0.
  EXPECT_EQ(F::sql("", "", 8, EROFS).code(), 8);
  EXPECT_EQ(F::cannotOpen("", 0, ENOENT).code(), ENOENT);
}

TEST_F(ClipDatabaseTest, ANewerSchemaIsRefusedAndTheFileLeftAsItWas) {
  // user_version is where the file keeps its schema version, so 7 makes it look newer than the 2
  // this schema knows.
  open()->execute("PRAGMA user_version = 7;");
  const std::string before = readFile(file());
  EXPECT_EQ(failureOf([&] { open(); }), Failure::schemaTooNew(7, 2));
  EXPECT_EQ(failureOf([&] { open(); }).describe(), "schema v7 is newer than this build (v2)");
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole binary file.
  EXPECT_TRUE(readFile(file()) == before) << "the refused file was changed";
}

TEST_F(ClipDatabaseTest, AnOlderFileReceivesOnlyTheMissingVersions) {
  open(clipV1())->close();
  auto db = open();
  EXPECT_EQ(db->schemaVersion(), 2);
  const auto rows = db->withConnection(
      [](ClipDatabase::Session& s) { return s.query("SELECT version FROM schema_version ORDER BY rowid;"); });
  // The row for version 1 remains and one for version 2 is added, in that order, so the table
  // records the upgrades a file went through.
  EXPECT_EQ(rows, (std::vector<SQLRow>{{SQLValue(1)}, {SQLValue(2)}}));
  EXPECT_EQ(db->scalar("SELECT count(*) FROM sqlite_master WHERE name='app_icon';"), "1");
}

TEST_F(ClipDatabaseTest, AFailedMigrationLeavesTheFileAsBefore) {
  open(clipV1())->close();
  struct Row {
    const char* name;
    ClipDatabase::Schema schema;
    Failure expected;
  };
  auto broken = ClipDatabase::Schema::clip();
  // The first statement is a real one and succeeds; the second fails. The rollback therefore has
  // work to undo, which a migration failing at once would not show.
  broken.migrations[2] = {ClipSchema::migrationV2().front(), "INSERT INTO no_such_table VALUES(1);"};
  auto gap = ClipDatabase::Schema::clip();
  // Version 3 is asked for, but the map ends at 2. The open fails with schemaTooNew(1, 3), the
  // file's version and the wanted one, and version 2 must not stay applied on the way.
  gap.version = 3;
  const std::vector<Row> rows = {
      {"failing statement", broken,
       Failure::sql("no such table: no_such_table", "INSERT INTO no_such_table VALUES(1);")},
      {"missing version", gap, Failure::schemaTooNew(1, 3)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(failureOf([&] { open(row.schema); }), row.expected);
    // Opening with the first version is a check in itself: had the file been left at version 2,
    // this open would be refused as too new.
    auto db = open(clipV1());
    EXPECT_EQ(db->schemaVersion(), 1);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM schema_version;"), "1");
    EXPECT_EQ(db->scalar("SELECT count(*) FROM sqlite_master WHERE name='app_icon';"), "0");
  }
}

TEST_F(ClipDatabaseTest, ATransactionThatThrowsLeavesNothingAndRethrowsTheSameError) {
  // A type known only to this test: catching it outside shows that transaction() and
  // withConnection() pass the exception on without wrapping it.
  struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  auto db = open();
  EXPECT_THROW(db->withConnection([](ClipDatabase::Session& s) {
    s.transaction([&] {
      s.execute("INSERT INTO device(id, name, last_seen_at) VALUES(?, ?, ?);", {"a", "Mac", 1});
      throw Refused("no");
    });
  }),
               Refused);
  const auto committed = db->withConnection([](ClipDatabase::Session& s) {
    // transaction() returns what its callback returns, and withConnection() passes that on, here
    // the count of changed rows.
    return s.transaction([&] {
      s.execute("INSERT INTO device(id, name, last_seen_at) VALUES(?, ?, ?);", {"b", "Mac", 1});
      return s.changes();
    });
  });
  EXPECT_EQ(committed, 1);
  // Only "b" is left, so the insert of "a" was rolled back and the connection could start a new
  // transaction afterwards.
  EXPECT_EQ(db->scalar("SELECT group_concat(id) FROM device;"), "b");
}

TEST_F(ClipDatabaseTest, ValuesRoundTripByStorageClass) {
  auto db = open();
  const auto row = db->withConnection([](ClipDatabase::Session& s) {
    // The columns have no declared type, so SQLite keeps each value in the storage class it was
    // bound with.
    s.execute("CREATE TEMP TABLE t(a, b, c, d, e);");
    s.execute("INSERT INTO t VALUES(?, ?, ?, ?, ?);",
              {SQLValue(std::int64_t{-9'000'000'000'000'000'000}), 2.5, "привіт", Bytes{}, SQLValue::null()});
    return s.query("SELECT a, b, c, d, e FROM t;").at(0);
  });
  // The empty blob must come back as a blob and not as null. SQLite binds a null data pointer as
  // NULL, so an empty Bytes is the case where the two are easily mixed up.
  EXPECT_EQ(row, (SQLRow{SQLValue(std::int64_t{-9'000'000'000'000'000'000}), SQLValue(2.5), SQLValue("привіт"),
                         SQLValue::blob({}), SQLValue::null()}));
}

TEST_F(ClipDatabaseTest, TextStopsAtAZeroByteAndInvalidUtf8IsReplaced) {
  auto db = open();
  db->withConnection([](ClipDatabase::Session& s) {
    EXPECT_EQ(s.scalar("SELECT 'ab' || char(0) || 'cd';"), SQLValue("ab"));
    // The byte ff can't occur in UTF-8 and becomes U+FFFD; the 41 after it is a plain "A" and is
    // kept.
    EXPECT_EQ(s.scalar("SELECT CAST(x'ff41' AS TEXT);"), SQLValue("\uFFFDA"));
    // The explicit size 5 is needed, since a string built from the bare literal would end at the
    // zero byte. SQLite's length() counts the characters before the first zero, hence 2.
    EXPECT_EQ(s.scalar("SELECT length(?);", {std::string("ab\0cd", 5)}), SQLValue(2));
  });
}

TEST_F(ClipDatabaseTest, StatementFailuresNameTheirCause) {
  auto db = open();
  struct Row {
    const char* name;
    std::string sql;
    std::vector<SQLValue> params;
    Failure expected;
  };
  // Each row fails at another stage: compiling, binding (two values for one placeholder), running,
  // and the check that a call holds a single statement.
  const std::vector<Row> rows = {
      {"prepare", "SELEKT 1;", {}, Failure::sql("near \"SELEKT\": syntax error", "SELEKT 1;")},
      {"bind", "SELECT ?;", {1, 2}, Failure::sql("bind 2: column index out of range", "SELECT ?;")},
      {"step",
       "INSERT INTO item(id) VALUES('x');",
       {},
       Failure::sql("NOT NULL constraint failed: item.kind", "INSERT INTO item(id) VALUES('x');")},
      {"two statements",
       "SELECT 1; SELECT 2;",
       {},
       Failure::sql("more than one statement in one call", "SELECT 1; SELECT 2;")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(failureOf([&] { db->withConnection([&](ClipDatabase::Session& s) { s.execute(row.sql, row.params); }); }),
              row.expected);
  }
  // describe() shows at most 120 characters of the statement: 130 go in and 120 come out.
  EXPECT_EQ(Failure::sql("boom", std::string(130, 'x')).describe(), "SQL: boom\n  in: " + std::string(120, 'x'));
  // The connection stays usable after a failed statement.
  EXPECT_EQ(db->scalar("SELECT 1;"), "1");
}

TEST_F(ClipDatabaseTest, IntegrityCheckIsForTheClipboardDatabase) {
  EXPECT_TRUE(open()->integrityCheck());
  EXPECT_EQ(failureOf([&] { open(ClipDatabase::Schema::rules(), "rules.db")->integrityCheck(); }).kind(),
            Failure::Kind::sql);
}

TEST_F(ClipDatabaseTest, FileSizeCountsTheCompanionsAndCompactKeepsData) {
  auto db = open();
  db->execute("INSERT INTO device(id, name, last_seen_at) VALUES('d', 'Mac', 1);");
  // Strictly greater, because the open database has companion files whose bytes are counted too.
  EXPECT_GT(db->fileByteSize(), static_cast<std::int64_t>(std::filesystem::file_size(file())));
  db->compact();
  EXPECT_EQ(db->scalar("SELECT count(*) FROM device;"), "1");
  db->close();
  // Closing removes the write-ahead log, so the total shrinks to the main file alone.
  // fileByteSize() still answers on a closed database.
  EXPECT_FALSE(std::filesystem::exists(file().string() + "-wal"));
  EXPECT_EQ(db->fileByteSize(), static_cast<std::int64_t>(std::filesystem::file_size(file())));
}

TEST_F(ClipDatabaseTest, FileLooksEncryptedTellsPlainSQLiteFromCipherText) {
  std::filesystem::create_directories(folder());
  auto write = [&](const char* name, std::string_view bytes) {
    std::ofstream(folder() / name, std::ios::binary) << bytes;
    return folder() / name;
  };
  EXPECT_FALSE(ClipDatabase::fileLooksEncrypted(folder() / "missing.db"));
  // The plain header is 16 bytes with its closing zero, so the length is given explicitly.
  EXPECT_FALSE(ClipDatabase::fileLooksEncrypted(write("plain.db", std::string("SQLite format 3\0", 16) + "rest")));
  // Six bytes can't hold the full header, and anything that exists without it counts as encrypted.
  // Only the missing file and the plain header give false.
  EXPECT_TRUE(ClipDatabase::fileLooksEncrypted(write("short.db", "SQLite")));
  open()->close();
  EXPECT_TRUE(ClipDatabase::fileLooksEncrypted(file()));
}

TEST_F(ClipDatabaseTest, AClosedDatabaseRefusesWorkAndClosesOnce) {
  auto db = open();
  db->close();
  db->close();
  EXPECT_FALSE(db->isOpen());
  EXPECT_EQ(failureOf([&] { db->execute("SELECT 1;"); }), Failure::closed());
  EXPECT_EQ(failureOf([&] { db->withConnection([](ClipDatabase::Session&) {}); }), Failure::closed());

  // Closing from inside a callback waits for the callback to end.
  auto other = open();
  other->withConnection([&](ClipDatabase::Session& s) {
    // isOpen() turns false at once and new turns are refused, yet the session already running can
    // still query until its callback returns.
    other->close();
    EXPECT_FALSE(other->isOpen());
    EXPECT_EQ(s.scalar("SELECT 1;"), SQLValue(1));
  });
  EXPECT_FALSE(other->isOpen());
}

// A file that refuses writes (read-only, or immutable as `chattr +i` makes it) still opens, for
// reading: what it holds reads as always, the database says it is read-only, and a write fails.
TEST_F(ClipDatabaseTest, AFileThatRefusesWritesOpensForReadingAndSaysSo) {
  {
    auto db = open();
    EXPECT_FALSE(db->isReadOnly());
    db->execute("CREATE TABLE kept (value TEXT);");
    db->execute("INSERT INTO kept VALUES('yes');");
    db->close();
    // Being closed is not reported as being read-only.
    EXPECT_FALSE(db->isReadOnly());
  }
  const testing::UnwritableFile locked(file());
  // Permission bits don't stop root, for one, so the test skips where the lock has no effect.
  if (!locked.holds()) GTEST_SKIP() << "this process cannot make a file refuse its writes";
  auto db = open();
  EXPECT_TRUE(db->isReadOnly());
  EXPECT_EQ(db->scalar("SELECT value FROM kept;"), "yes");
  // Opening succeeds and only the write reports the error, so callers have to ask isReadOnly() if
  // they want to know beforehand.
  EXPECT_EQ(failureOf([&] { db->execute("INSERT INTO kept VALUES('no');"); }).kind(), Failure::Kind::sql);
  EXPECT_EQ(db->scalar("SELECT count(*) FROM kept;"), "1");
  db->close();
}

TEST_F(ClipDatabaseTest, TurnsAreSerialisedAndCannotNest) {
  auto db = open();
  db->execute("CREATE TABLE counter(n INTEGER NOT NULL);");
  db->execute("INSERT INTO counter VALUES(0);");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        db->withConnection([](ClipDatabase::Session& s) {
          s.transaction([&] {
            // The value is read into C++ and written back in a second statement. If two turns
            // overlapped, both could read the same n and one increment would be lost, leaving less
            // than 4 * 50 = 200.
            const auto n = s.scalar("SELECT n FROM counter;")->intValue().value();
            s.execute("UPDATE counter SET n=?;", {n + 1});
          });
        });
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(db->scalar("SELECT n FROM counter;"), "200");
  // A turn started inside another throws logic_error instead of waiting for itself forever. Code
  // in a callback has to use the session it was given.
  EXPECT_THROW(db->withConnection([&](ClipDatabase::Session&) { db->execute("SELECT 1;"); }), std::logic_error);
}

}  // namespace
}  // namespace morvelt::clip
