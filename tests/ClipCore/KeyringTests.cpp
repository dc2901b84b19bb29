// Tests against a real Secret Service; run inside tests/support/with-secret-service.sh.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "Platform/Linux/Secrets/LinuxKeyStore.h"

namespace morvelt::clip {
namespace {

std::string command(const std::string& line) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(line.c_str(), "r"), ::pclose);
  std::string out;
  char buffer[256];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) out += buffer;
  return out;
}

TEST(Keyring, StoresReplacesAndRemovesSecrets) {
  linux_secrets::LinuxKeyStore store;
  const std::vector<std::uint8_t> binary = {0x00, 0xff, 0x41, 0x00, 0x7f};
  ASSERT_TRUE(store.read("com.morvelt.test", "a").ok());
  EXPECT_EQ(store.read("com.morvelt.test", "a").value(), std::nullopt);
  ASSERT_TRUE(store.write("com.morvelt.test", "a", binary, "first").ok());
  ASSERT_TRUE(store.write("com.morvelt.test", "b", std::vector<std::uint8_t>{1}, "other").ok());
  EXPECT_EQ(store.read("com.morvelt.test", "a").value(), binary);
  ASSERT_TRUE(store.write("com.morvelt.test", "a", std::vector<std::uint8_t>{9, 9}, "second").ok());
  EXPECT_EQ(store.read("com.morvelt.test", "a").value(), (std::vector<std::uint8_t>{9, 9}));
  ASSERT_TRUE(store.remove("com.morvelt.test", "a").ok());
  ASSERT_TRUE(store.remove("com.morvelt.test", "a").ok());
  EXPECT_EQ(store.read("com.morvelt.test", "a").value(), std::nullopt);
  EXPECT_EQ(store.read("com.morvelt.test", "b").value(), (std::vector<std::uint8_t>{1}));
}

TEST(Keyring, TheDatabaseKeyIsAnOrdinaryLabelledItemOfTheService) {
  SystemKeychain keychain;
  const std::string key = DatabaseKey::loadOrCreate(keychain, SystemKeychain::service);
  EXPECT_EQ(DatabaseKey::loadOrCreate(keychain, SystemKeychain::service), key);
  // Other keyring tools find it by its attributes and show its label.
  EXPECT_EQ(command("secret-tool lookup service com.morvelt.app account db-key"), key);
  EXPECT_NE(command("secret-tool search service com.morvelt.app account db-key 2>&1")
                .find("label = Morvelt — clipboard history key"),
            std::string::npos);
  const std::string id = DeviceIdentity::current(keychain, SystemKeychain::service);
  EXPECT_EQ(DeviceIdentity::current(keychain, SystemKeychain::service), id);
}

TEST(Keyring, ProcessesRacingAtFirstLaunchAllGetOneKey) {
  const std::string probe = MORVELT_KEYCHAIN_PROBE;
  const auto startAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch() + std::chrono::milliseconds(700))
                           .count();
  std::string line;
  // All start together and find no key; their writes come 60 ms apart, so without the creation
  // lock an early racer would return its key before a later one overwrote it.
  for (int i = 0; i < 6; ++i) {
    line += "'" + probe + "' key com.morvelt.race " + std::to_string(startAt) + " " + std::to_string(60 * i) + " & ";
  }
  line += "wait";
  const std::string out = command(line);
  std::set<std::string> keys;
  std::size_t lines = 0;
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    keys.insert(out.substr(start, end - start));
    ++lines;
  }
  EXPECT_EQ(lines, 6u) << out;
  ASSERT_EQ(keys.size(), 1u) << out;
  EXPECT_TRUE(DatabaseKey::isValid(*keys.begin()));
  SystemKeychain keychain;
  EXPECT_EQ(DatabaseKey::loadOrCreate(keychain, "com.morvelt.race"), *keys.begin());
}

}  // namespace
}  // namespace morvelt::clip
