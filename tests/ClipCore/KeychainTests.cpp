#include <gtest/gtest.h>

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

constexpr std::string_view service = SystemKeychain::service;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

class KeychainTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  InMemoryKeychain keychain;
};

TEST_F(KeychainTest, TheKeyIsMadeOnceAndThenReturnedAsStored) {
  const std::string key = DatabaseKey::loadOrCreate(keychain, service);
  EXPECT_TRUE(DatabaseKey::isValid(key));
  EXPECT_EQ(keychain.peek(service, DatabaseKey::account), bytes(key));
  EXPECT_EQ(DatabaseKey::loadOrCreate(keychain, service), key);
  EXPECT_EQ(keychain.writeCount(), 1);
}

TEST_F(KeychainTest, AStoredItemThatIsNotAKeyIsRefusedAndLeftAlone) {
  const std::string valid(64, 'a');
  for (const std::string& stored :
       {std::string(64, 'A'), valid + "\n", valid.substr(1), std::string("\xff") + valid.substr(1)}) {
    SCOPED_TRACE(stored);
    keychain.write(bytes(stored), service, DatabaseKey::account);
    EXPECT_THROW(DatabaseKey::loadOrCreate(keychain, service), DatabaseKey::Failure);
    EXPECT_EQ(keychain.peek(service, DatabaseKey::account), bytes(stored));
  }
}

TEST_F(KeychainTest, KeychainFailuresArePassedOnAndNothingIsWritten) {
  keychain.failReads(-25308);
  try {
    DatabaseKey::loadOrCreate(keychain, service);
    FAIL() << "no failure";
  } catch (const KeychainFailure& failure) {
    EXPECT_EQ(failure, KeychainFailure::denied(-25308));
  }
  EXPECT_EQ(keychain.writeCount(), 0);

  keychain.failReads(std::nullopt);
  keychain.failWrites(-61);
  EXPECT_THROW(DatabaseKey::loadOrCreate(keychain, service), KeychainFailure);
  EXPECT_THROW(DeviceIdentity::current(keychain, service), KeychainFailure);
  EXPECT_FALSE(keychain.peek(service, DatabaseKey::account).has_value());
}

TEST_F(KeychainTest, ConcurrentFirstLaunchesAllGetTheOneKeyThatWon) {
  std::vector<std::string> keys(8);
  std::vector<std::thread> threads;
  for (auto& slot : keys) threads.emplace_back([&] { slot = DatabaseKey::loadOrCreate(keychain, service); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 1u);
  EXPECT_EQ(keychain.writeCount(), 1);
}

TEST_F(KeychainTest, TheDeviceIdentifierIsKeptWhenItIsAUUIDAndReplacedOtherwise) {
  const std::string upper = "123E4567-E89B-12D3-A456-426614174000";
  keychain.write(bytes(upper), service, DeviceIdentity::account);
  EXPECT_EQ(DeviceIdentity::current(keychain, service), upper);

  for (const std::string& stored :
       {std::string("not a uuid"), std::string("123e4567-e89b-12d3-a456-42661417400\xff")}) {
    SCOPED_TRACE(stored);
    keychain.write(bytes(stored), service, DeviceIdentity::account);
    const std::string id = DeviceIdentity::current(keychain, service);
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id, Uuid::parse(id)->lowercased());
    EXPECT_EQ(keychain.peek(service, DeviceIdentity::account), bytes(id));
    EXPECT_EQ(DeviceIdentity::current(keychain, service), id);
  }
}

TEST_F(KeychainTest, CredentialsComeKeyFirst) {
  keychain.write(bytes("broken"), service, DatabaseKey::account);
  EXPECT_THROW(fetchStorageCredentials(keychain), DatabaseKey::Failure);
  EXPECT_FALSE(keychain.peek(service, DeviceIdentity::account).has_value());
  keychain.remove(service, DatabaseKey::account);
  const auto credentials = fetchStorageCredentials(keychain);
  EXPECT_TRUE(DatabaseKey::isValid(credentials.hexKey));
  EXPECT_TRUE(Uuid::parse(credentials.deviceID).has_value());
}

TEST(DatabaseKeyText, ValidityAndHex) {
  struct Row {
    std::string text;
    bool valid;
  };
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
  EXPECT_EQ(DatabaseKey::hex(Bytes{0x00, 0x0f, 0xa0, 0xff}), "000fa0ff");
  EXPECT_NE(DatabaseKey::generate(), DatabaseKey::generate());
}

TEST(KeychainFailureText, ExplainsTheStatus) {
  EXPECT_EQ(KeychainFailure::explain(-25300), "The specified item could not be found in the keyring. (-25300)");
  EXPECT_EQ(KeychainFailure::explain(12345), "? (12345)");
  EXPECT_EQ(KeychainFailure::denied(-128).describe(),
            "could not read from the keyring: The user canceled the operation. (-128)");
  EXPECT_EQ(KeychainFailure::cannotWrite(1).describe(), "could not write to the keyring: ? (1)");
}

TEST(SystemKeychainOverAStore, LabelsItemsAndMapsFailures) {
  auto store = std::make_shared<InMemoryKeyStore>();
  SystemKeychain keychain(std::string(service), false, store);
  EXPECT_EQ(keychain.read(service, "db-key"), std::nullopt);
  keychain.write(bytes("one"), service, "db-key");
  keychain.write(bytes("two"), service, "db-key");
  keychain.write(bytes("id"), service, "device-id");
  keychain.write(bytes("x"), service, "other");
  EXPECT_EQ(keychain.read(service, "db-key"), bytes("two"));
  EXPECT_EQ(store->item(service, "db-key")->label, "Morvelt — clipboard history key");
  EXPECT_EQ(store->item(service, "device-id")->label, "Morvelt — device identifier");
  EXPECT_EQ(store->item(service, "other")->label, "Morvelt — other");
  keychain.remove(service, "db-key");
  keychain.remove(service, "db-key");
  EXPECT_EQ(keychain.read(service, "db-key"), std::nullopt);

  store->failEveryCallWith(KeyStoreError{keystatus::notAvailable, "no bus"});
  EXPECT_THROW(keychain.read(service, "x"), KeychainFailure);
  try {
    keychain.write(bytes("k"), service, "x");
  } catch (const KeychainFailure& failure) {
    EXPECT_EQ(failure, KeychainFailure::cannotWrite(keystatus::notAvailable));
    EXPECT_EQ(failure.detail(), "no bus");
  }
  EXPECT_FALSE(keychain.relabel(service, "other"));
}

}  // namespace
}  // namespace morvelt::clip
