/*
 * Checks when the database key and the device identifier are made, returned, refused or left
 * alone. The outcome depends on two things the tests set up: the history's files in a temporary
 * home and the items in an in-memory keychain, which can be told to fail its reads or writes.
 * After a refusal the tests look at the stored item, the write count or the files again, to show
 * that nothing was changed. The last tests cover the key's format, the failure texts and
 * SystemKeychain on top of an in-memory key store.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "Platform/Base/Crypto.h"
#include "Platform/Base/Uuid.h"
#include "Platform/Secrets/InMemoryKeyStore.h"
#include "Platform/Secrets/KeyStore.h"
#include "support/TempHome.h"

namespace morvelt::clip {
namespace {

// fetchStorageCredentials takes no service argument, and its test looks for the items under this
// one.
constexpr std::string_view service = SystemKeychain::service;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// GoogleTest builds a new fixture for each test, so every test begins with its own home and
// keychain.
class KeychainTest : public ::testing::Test {
 protected:
  // The files the key opens: none yet.
  [[nodiscard]] KeyedFiles files() const { return KeyedFiles(home.dataHome() / "Morvelt"); }
  // Replaces an existing file of that name. It creates the base folder but no subfolders, so a
  // name such as "Blobs/ab/cd" needs its folder made beforehand.
  void write(const std::string& name, std::string_view content) const {
    std::filesystem::create_directories(files().folder());
    std::ofstream(files().folder() / name, std::ios::binary) << content;
  }

  testing::TempHome home;
  InMemoryKeychain keychain;
};

TEST_F(KeychainTest, TheKeyIsMadeOnceAndThenReturnedAsStored) {
  const std::string key = DatabaseKey::loadOrCreate(keychain, service, files());
  EXPECT_TRUE(DatabaseKey::isValid(key));
  EXPECT_EQ(keychain.peek(service, DatabaseKey::account), bytes(key));
  EXPECT_EQ(DatabaseKey::loadOrCreate(keychain, service, files()), key);
  // A second write of the same key would leave the item looking unchanged; the count rules that
  // out.
  EXPECT_EQ(keychain.writeCount(), 1);
}

// Every case of the history (its files) against the keyring (its item): a key is made only
// where no file holds data, a read refused by a locked keyring is never taken for "no key",
// and what the keyring holds is written over in no case.
TEST_F(KeychainTest, AKeyIsMadeOnlyWhereNoHistoryExists) {
  // What the keyring holds, or how it answers, before the call. The last two are both failing
  // reads but with different statuses, and both must end as Outcome::locked.
  enum class Item : std::uint8_t { none, key, malformed, locked, dismissed };
  enum class Outcome : std::uint8_t { made, stored, missing, malformed, locked };
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name in the folder, content
    Item item;
    Outcome outcome;
  };
  // A valid key in lower case; the malformed item below is as long and differs from it just in
  // being upper case.
  const std::string key(64, 'c');
  // A file counts by its name and by having content: an empty clip.db still lets a key be made,
  // but the same empty clip.db beside a log with content does not. The shared-memory file does not
  // count even with content.
  const std::vector<Row> rows = {
      {"no file, no key", {}, Item::none, Outcome::made},
      {"an empty database the program just made, no key", {{"clip.db", ""}}, Item::none, Outcome::made},
      {"only shared memory left, no key", {{"clip.db-shm", "x"}}, Item::none, Outcome::made},
      {"a history and its key", {{"clip.db", "data"}}, Item::key, Outcome::stored},
      {"a history, no key", {{"clip.db", "data"}}, Item::none, Outcome::missing},
      {"its log only, no key", {{"clip.db", ""}, {"clip.db-wal", "log"}}, Item::none, Outcome::missing},
      {"rules only, no key", {{"rules.db", "data"}}, Item::none, Outcome::missing},
      {"large items only, no key", {{"Blobs/ab", "sealed"}}, Item::none, Outcome::missing},
      {"a history, a malformed key", {{"clip.db", "data"}}, Item::malformed, Outcome::malformed},
      {"no file, a malformed key", {}, Item::malformed, Outcome::malformed},
      {"a history, the keyring locked", {{"clip.db", "data"}}, Item::locked, Outcome::locked},
      {"no file, the keyring locked", {}, Item::locked, Outcome::locked},
      {"no file, the unlock prompt dismissed", {}, Item::dismissed, Outcome::locked},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own home and keychain in place of the fixture's, so no row sees files,
    // items or failures left by another.
    testing::TempHome fresh;
    InMemoryKeychain store;
    const KeyedFiles here(fresh.dataHome() / "Morvelt");
    for (const auto& [name, content] : row.files) {
      // Makes "Blobs" for a name like "Blobs/ab". In rows without files this loop does not run, so
      // loadOrCreate also has to cope with a folder that nobody created here.
      std::filesystem::create_directories((here.folder() / name).parent_path());
      std::ofstream(here.folder() / name, std::ios::binary) << content;
    }
    if (row.item == Item::key) store.write(bytes(key), service, DatabaseKey::account);
    if (row.item == Item::malformed) store.write(bytes(std::string(64, 'C')), service, DatabaseKey::account);
    if (row.item == Item::locked) store.failReads(keystatus::interactionNotAllowed);
    if (row.item == Item::dismissed) store.failReads(keystatus::userCanceled);
    // Both are taken after the setup, because its own write counts too: a row with a stored item
    // starts from one write, not zero.
    const auto before = store.peek(service, DatabaseKey::account);
    const int writes = store.writeCount();

    // One of the two is filled: the key on success, the kind on a DatabaseKey::Failure. An
    // exception of another type leaves the test body and fails the test.
    std::optional<std::string> got;
    std::optional<DatabaseKey::Failure::Kind> failure;
    try {
      got = DatabaseKey::loadOrCreate(store, service, here);
    } catch (const DatabaseKey::Failure& e) {
      failure = e.kind();
    }
    switch (row.outcome) {
      case Outcome::made:
        ASSERT_TRUE(got);
        EXPECT_TRUE(DatabaseKey::isValid(*got));
        EXPECT_EQ(store.peek(service, DatabaseKey::account), bytes(*got));
        // Goes on to the next row, past the two checks after the switch, which would not hold here
        // because making a key writes an item. The other cases break and reach them.
        continue;
      case Outcome::stored: EXPECT_EQ(got, key); break;
      case Outcome::missing: EXPECT_EQ(failure, DatabaseKey::Failure::Kind::keyIsMissing); break;
      case Outcome::malformed: EXPECT_EQ(failure, DatabaseKey::Failure::Kind::storedKeyIsMalformed); break;
      case Outcome::locked: EXPECT_EQ(failure, DatabaseKey::Failure::Kind::keyringIsLocked); break;
    }
    // The count catches a rewrite with the same value, the comparison a changed or removed item.
    EXPECT_EQ(store.writeCount(), writes);
    EXPECT_EQ(store.peek(service, DatabaseKey::account), before);
  }
}

TEST(DatabaseKeyFailureText, TheKeysOwnCasesSayWhatHappened) {
  EXPECT_EQ(DatabaseKey::Failure::keyIsMissing().describe(), "the key of the clipboard history is not in the keyring");
  EXPECT_EQ(DatabaseKey::Failure::keyringIsLocked().describe(),
            "the keyring is locked — it asks to be unlocked again when you open the menu or the history");
}

TEST_F(KeychainTest, ANewHistorySetsTheOldFilesAsideAndMakesAKeyOnlyWhileTheKeyIsMissing) {
  write("clip.db", "history");
  write("clip.db-wal", "log");
  write("rules.db", "rules");
  // The helper creates only the base folder, so the nested one has to exist before the sealed file
  // is written.
  std::filesystem::create_directories(files().folder() / "Blobs" / "ab");
  write("Blobs/ab/cd", "sealed");
  write("settings-unrelated.json", "stays");
  // Milliseconds since 1970; the value is 10:10:45 UTC.
  const std::int64_t now = 1'736'935'845'000;  // 2025-01-15, mid-morning in every time zone's day

  const auto made = DatabaseKey::startAnew(keychain, service, files(), now);
  EXPECT_FALSE(made.keyWasThere);
  ASSERT_TRUE(made.setAside);
  EXPECT_EQ(made.setAside->parent_path(), files().folder());
  // The prefix stops before the last digit of the day, since that moment falls on the 14th, 15th
  // or 16th depending on the time zone. An rfind from position 0 that returns 0 means "starts
  // with".
  EXPECT_EQ(made.setAside->filename().string().rfind("old-history-2025-01-1", 0), 0u) << *made.setAside;
  // Files keep their relative paths inside the new folder, including those below Blobs.
  for (const char* name : {"clip.db", "clip.db-wal", "rules.db", "Blobs/ab/cd"}) {
    EXPECT_TRUE(std::filesystem::exists(*made.setAside / name)) << name;
    EXPECT_FALSE(std::filesystem::exists(files().folder() / name)) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(files().folder() / "settings-unrelated.json"));
  const auto key = keychain.peek(service, DatabaseKey::account);
  ASSERT_TRUE(key);
  EXPECT_TRUE(DatabaseKey::isValid(std::string(key->begin(), key->end())));

  // With the key there, nothing moves and nothing is made; a second history that needs one in
  // the same second gets a folder of its own.
  write("clip.db", "new history");
  const auto again = DatabaseKey::startAnew(keychain, service, files(), now);
  EXPECT_TRUE(again.keyWasThere);
  EXPECT_FALSE(again.setAside);
  EXPECT_TRUE(std::filesystem::exists(files().folder() / "clip.db"));
  // Still the one write from the first call, so the existing key was not stored again.
  EXPECT_EQ(keychain.writeCount(), 1);
  // Without its key, the new clip.db is in the same position as the first history, and the
  // unchanged time makes the folder names collide.
  keychain.remove(service, DatabaseKey::account);
  const auto third = DatabaseKey::startAnew(keychain, service, files(), now);
  ASSERT_TRUE(third.setAside);
  EXPECT_NE(*third.setAside, *made.setAside);
  EXPECT_EQ(third.setAside->filename().string(), made.setAside->filename().string() + "-2");
  // The folders are compared as an ordered list, with the one without a suffix before "-2".
  EXPECT_EQ(files().setAsideFolders(), (std::vector<std::filesystem::path>{*made.setAside, *third.setAside}));

  // A locked keyring: nothing moves.
  write("clip.db", "third history");
  // Removes the key made by the third call, so that the item really is absent while the reads
  // report a lock. The lock has to win over "missing", or the files would be moved.
  keychain.remove(service, DatabaseKey::account);
  keychain.failReads(keystatus::interactionNotAllowed);
  EXPECT_THROW(DatabaseKey::startAnew(keychain, service, files(), now), DatabaseKey::Failure);
  EXPECT_TRUE(std::filesystem::exists(files().folder() / "clip.db"));
}

TEST_F(KeychainTest, AFileThatCannotBeMovedLeavesEverythingInPlaceAndNoKey) {
  // Root is not held back by permission bits, so the move would succeed and the expected exception
  // would not come.
  if (::geteuid() == 0) GTEST_SKIP() << "root moves files out of a read-only folder";
  write("clip.db", "history");
  write("rules.db", "rules");
  // Without write permission on the folder its entries can still be listed and opened, but not
  // renamed away, and no new folder can be made in it.
  std::filesystem::permissions(files().folder(),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_THROW(DatabaseKey::startAnew(keychain, service, files(), 0), std::filesystem::filesystem_error);
  // Runs even if the expectation above failed, because EXPECT_THROW does not end the test. Until
  // the permission is back, the folder's entries could not be deleted either.
  std::filesystem::permissions(files().folder(), std::filesystem::perms::owner_all);
  EXPECT_TRUE(std::filesystem::exists(files().folder() / "clip.db"));
  EXPECT_TRUE(std::filesystem::exists(files().folder() / "rules.db"));
  // A key stored before the move failed would be one that does not open the files still in place.
  EXPECT_FALSE(keychain.peek(service, DatabaseKey::account).has_value());
}

TEST_F(KeychainTest, AStoredItemThatIsNotAKeyIsRefusedAndLeftAlone) {
  const std::string valid(64, 'a');
  // Four near misses: right length but upper case, a trailing newline making 65 characters, one
  // character short, and 64 bytes of which the first is not a hex digit.
  for (const std::string& stored :
       {std::string(64, 'A'), valid + "\n", valid.substr(1), std::string("\xff") + valid.substr(1)}) {
    SCOPED_TRACE(stored);
    keychain.write(bytes(stored), service, DatabaseKey::account);
    // There are no history files here, and the item is refused all the same: a malformed key is
    // not treated as an absent one.
    EXPECT_THROW(DatabaseKey::loadOrCreate(keychain, service, files()), DatabaseKey::Failure);
    EXPECT_EQ(keychain.peek(service, DatabaseKey::account), bytes(stored));
  }
}

TEST_F(KeychainTest, KeychainFailuresArePassedOnAndNothingIsWritten) {
  keychain.failReads(keystatus::notAvailable);
  // Caught by hand instead of with EXPECT_THROW so that the status can be compared too. Unlike the
  // locked and dismissed statuses, this one arrives as a KeychainFailure and is not turned into a
  // DatabaseKey::Failure.
  try {
    DatabaseKey::loadOrCreate(keychain, service, files());
    FAIL() << "no failure";
  } catch (const KeychainFailure& failure) {
    EXPECT_EQ(failure, KeychainFailure::denied(keystatus::notAvailable));
  }
  EXPECT_EQ(keychain.writeCount(), 0);

  // Reads work again and find no item, so the calls below get as far as the write, which now
  // fails.
  keychain.failReads(std::nullopt);
  keychain.failWrites(-61);
  EXPECT_THROW(DatabaseKey::loadOrCreate(keychain, service, files()), KeychainFailure);
  EXPECT_THROW(DeviceIdentity::current(keychain, service), KeychainFailure);
  EXPECT_FALSE(keychain.peek(service, DatabaseKey::account).has_value());
}

TEST_F(KeychainTest, ConcurrentFirstLaunchesAllGetTheOneKeyThatWon) {
  // Sized before the threads start, so the references they hold stay valid, and each thread writes
  // to a slot of its own.
  std::vector<std::string> keys(8);
  std::vector<std::thread> threads;
  for (auto& slot : keys) threads.emplace_back([&] { slot = DatabaseKey::loadOrCreate(keychain, service, files()); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 1u);
  // Equal results alone could hide a repeated write; a count of one shows that seven callers took
  // the key the eighth had stored.
  EXPECT_EQ(keychain.writeCount(), 1);
}

TEST_F(KeychainTest, TheDeviceIdentifierIsKeptWhenItIsAUUIDAndReplacedOtherwise) {
  const std::string upper = "123E4567-E89B-12D3-A456-426614174000";
  keychain.write(bytes(upper), service, DeviceIdentity::account);
  // An upper-case identifier comes back as stored, not lowercased.
  EXPECT_EQ(DeviceIdentity::current(keychain, service), upper);

  // The second value has the 36 characters of a UUID, but its last byte is not a hex digit, so a
  // check of the length alone would accept it.
  for (const std::string& stored :
       {std::string("not a uuid"), std::string("123e4567-e89b-12d3-a456-42661417400\xff")}) {
    SCOPED_TRACE(stored);
    keychain.write(bytes(stored), service, DeviceIdentity::account);
    const std::string id = DeviceIdentity::current(keychain, service);
    EXPECT_EQ(id.size(), 36u);
    // A newly made identifier is in lower case, unlike the kept one above.
    EXPECT_EQ(id, Uuid::parse(id)->lowercased());
    EXPECT_EQ(keychain.peek(service, DeviceIdentity::account), bytes(id));
    // The replacement was stored, so the next call returns it instead of making another.
    EXPECT_EQ(DeviceIdentity::current(keychain, service), id);
  }
}

TEST_F(KeychainTest, CredentialsComeKeyFirst) {
  // A bad key must stop the whole fetch before a device identifier is made; the check after the
  // throw looks for that item.
  keychain.write(bytes("broken"), service, DatabaseKey::account);
  EXPECT_THROW(fetchStorageCredentials(keychain, files()), DatabaseKey::Failure);
  EXPECT_FALSE(keychain.peek(service, DeviceIdentity::account).has_value());
  keychain.remove(service, DatabaseKey::account);
  const auto credentials = fetchStorageCredentials(keychain, files());
  EXPECT_TRUE(DatabaseKey::isValid(credentials.hexKey));
  EXPECT_TRUE(Uuid::parse(credentials.deviceID).has_value());
}

TEST(DatabaseKeyText, ValidityAndHex) {
  struct Row {
    std::string text;
    bool valid;
  };
  // A valid key is exactly 64 characters from 0-9 and a-f. The rows miss this by one upper-case
  // letter, by one character too few or too many, by a trailing space, and by being empty.
  const std::vector<Row> rows = {
      {std::string(64, '0'), true},
      {"0123456789abcdef" + std::string(48, 'f'), true},
      {std::string(63, 'a') + "F", false},
      {std::string(63, 'a'), false},
      {std::string(65, 'a'), false},
      {std::string(63, 'a') + " ", false},
      {"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(DatabaseKey::isValid(row.text), row.valid);
  }
  // Every byte gives two digits, so leading zeros stay: 0x00 becomes "00" and 0x0f becomes "0f".
  EXPECT_EQ(DatabaseKey::hex(Bytes{0x00, 0x0f, 0xa0, 0xff}), "000fa0ff");
  EXPECT_NE(DatabaseKey::generate(), DatabaseKey::generate());
}

TEST(KeychainFailureText, ExplainsTheStatus) {
  EXPECT_EQ(KeychainFailure::explain(-25300), "The specified item could not be found in the keyring. (-25300)");
  // A status without a known text shows "?" but keeps its number, so it can still be looked up.
  EXPECT_EQ(KeychainFailure::explain(12345), "? (12345)");
  EXPECT_EQ(KeychainFailure::denied(-128).describe(),
            "could not read from the keyring: The user canceled the operation. (-128)");
  EXPECT_EQ(KeychainFailure::cannotWrite(1).describe(), "could not write to the keyring: ? (1)");
}

TEST(SystemKeychainOverAStore, LabelsItemsAndMapsFailures) {
  // Shared with the keychain, so the test can look at the stored items and labels directly and
  // make the calls fail later.
  auto store = std::make_shared<InMemoryKeyStore>();
  SystemKeychain keychain(std::string(service), false, store);
  EXPECT_EQ(keychain.read(service, "db-key"), std::nullopt);
  keychain.write(bytes("one"), service, "db-key");
  // The second write to the same account replaces the first value; the read below gives "two".
  keychain.write(bytes("two"), service, "db-key");
  keychain.write(bytes("id"), service, "device-id");
  keychain.write(bytes("x"), service, "other");
  EXPECT_EQ(keychain.read(service, "db-key"), bytes("two"));
  EXPECT_EQ(store->item(service, "db-key")->label, "Morvelt — clipboard history key");
  EXPECT_EQ(store->item(service, "device-id")->label, "Morvelt — device identifier");
  // An account without a wording of its own is labelled with its name.
  EXPECT_EQ(store->item(service, "other")->label, "Morvelt — other");
  keychain.remove(service, "db-key");
  // Removing an item that is already gone is no error.
  keychain.remove(service, "db-key");
  EXPECT_EQ(keychain.read(service, "db-key"), std::nullopt);

  // From here on the store's calls fail, whichever operation is tried.
  store->failEveryCallWith(KeyStoreError{keystatus::notAvailable, "no bus"});
  EXPECT_THROW(keychain.read(service, "x"), KeychainFailure);
  try {
    keychain.write(bytes("k"), service, "x");
  } catch (const KeychainFailure& failure) {
    // The expected value is built from the status alone, yet equals a failure that carries "no
    // bus", so the detail takes no part in the comparison.
    EXPECT_EQ(failure, KeychainFailure::cannotWrite(keystatus::notAvailable));
    EXPECT_EQ(failure.detail(), "no bus");
  }
  // Relabelling reports the store's failure by returning false, where reading and writing throw.
  EXPECT_FALSE(keychain.relabel(service, "other"));
}

}  // namespace
}  // namespace morvelt::clip
