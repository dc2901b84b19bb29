// What the key and identifier makers do when the secure random source fails: they fail too,
// and nothing made of zeros reaches the keychain.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rand.h>

#include <gtest/gtest.h>

#include "ClipCore/ClipDatabase.h"
#include "ClipCore/DatabaseKey.h"
#include "support/TempHome.h"

namespace morvelt::clip {
namespace {

// OpenSSL's byte functions return 1 on success, so 0 reports a failure, and the buffer is left as
// it was.
int refuse(unsigned char*, int) { return 0; }
int refuseStatus() { return 0; }

// Replaces OpenSSL's random source with one that always fails, for the life of the object.
class BrokenRandomSource {
 public:
  // The old method is saved in the initialiser, before the body replaces it; the destructor puts
  // it back. OpenSSL keeps the pointer to method_ and not a copy, so the object must stay in place
  // while it is installed, and copying is deleted.
  BrokenRandomSource() : previous_(RAND_get_rand_method()) {
    method_.bytes = &refuse;
    method_.pseudorand = &refuse;
    method_.status = &refuseStatus;
    RAND_set_rand_method(&method_);
  }
  ~BrokenRandomSource() { RAND_set_rand_method(previous_); }
  BrokenRandomSource(const BrokenRandomSource&) = delete;
  BrokenRandomSource& operator=(const BrokenRandomSource&) = delete;

 private:
  // Value-initialised, so the callbacks that are not set are null.
  RAND_METHOD method_{};
  const RAND_METHOD* previous_;
};

TEST(RandomSourceFailure, NoKeyOrIdentifierIsMadeFromNothing) {
  testing::TempHome home;
  InMemoryKeychain keychain;
  const KeyedFiles files(home.dataHome() / "Morvelt");
  {
    // The inner scope restores the working source before the last check, which needs real random
    // bytes to make a key.
    BrokenRandomSource broken;
    EXPECT_THROW(DatabaseKey::generate(), RandomSourceFailure);
    EXPECT_THROW(DatabaseKey::loadOrCreate(keychain, SystemKeychain::service, files), RandomSourceFailure);
    EXPECT_THROW(DeviceIdentity::current(keychain, SystemKeychain::service), RandomSourceFailure);
  }
  // None of the three failed calls may have left an entry behind, not even a partial one.
  EXPECT_EQ(keychain.writeCount(), 0);
  EXPECT_TRUE(DatabaseKey::isValid(DatabaseKey::loadOrCreate(keychain, SystemKeychain::service, files)));
}

TEST(KeychainKey, TheDatabaseOpensWithTheKeychainsKeyAndNoOther) {
  testing::TempHome home;
  InMemoryKeychain keychain;
  const KeyedFiles files(home.dataHome() / "Morvelt");
  const auto credentials = fetchStorageCredentials(keychain, files);
  const auto file = home.dataHome() / "Morvelt" / "clip.db";
  ClipDatabase(file, credentials.hexKey, "1", ClipDatabase::Schema::clip()).close();
  // This second call must return the stored key: a newly made one could not open the file, as the
  // last line of the test shows.
  const std::string again = DatabaseKey::loadOrCreate(keychain, SystemKeychain::service, files);
  EXPECT_EQ(ClipDatabase(file, again, "1", ClipDatabase::Schema::clip()).schemaVersion(), 2);
  EXPECT_THROW(ClipDatabase(file, DatabaseKey::generate(), "1", ClipDatabase::Schema::clip()), ClipDatabase::Failure);
}

}  // namespace
}  // namespace morvelt::clip
