// Tests against a real Secret Service; run inside tests/support/with-secret-service.sh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "Platform/Base/Paths.h"
#include "Platform/Linux/Atspi/DBusSession.h"
#include "Platform/Linux/Secrets/LinuxKeyStore.h"
#include "Platform/Linux/Secrets/SecretServiceUnlocks.h"
#include "support/Eventually.h"
#include "support/Process.h"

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
  const KeyedFiles files(paths::applicationSupport());
  const std::string key = DatabaseKey::loadOrCreate(keychain, SystemKeychain::service, files);
  EXPECT_EQ(DatabaseKey::loadOrCreate(keychain, SystemKeychain::service, files), key);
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
  EXPECT_EQ(DatabaseKey::loadOrCreate(keychain, "com.morvelt.race", KeyedFiles(paths::applicationSupport())),
            *keys.begin());
}

// Another gnome-keyring in place of the running one ("--replace"), loading the login keyring
// from disk: unlocked with the password, or locked (a login that did not unlock it). It is
// ended by its pid at the end of the test.
class KeyringDaemon {
 public:
  explicit KeyringDaemon(const std::optional<std::string>& password) {
    testing::SpawnOptions options;
    options.arguments = {"gnome-keyring-daemon", "--replace", "--foreground", "--components=secrets"};
    if (password) {
      options.arguments.emplace_back("--unlock");
      options.standardInput = *password;
    }
    options.environment = testing::environmentWith({});
    std::string failure;
    auto spawned = testing::spawn(options, &failure);
    EXPECT_TRUE(spawned) << failure;
    if (spawned) record_ = spawned->record;
  }
  ~KeyringDaemon() {
    if (record_) testing::terminate(*record_);
  }
  KeyringDaemon(const KeyringDaemon&) = delete;
  KeyringDaemon& operator=(const KeyringDaemon&) = delete;

  // Whether this daemon answers on the bus: it owns the name once the one it replaced is gone.
  [[nodiscard]] bool answers() const {
    return record_ && testing::eventually(
                          [&] {
                            return testing::isRunning(*record_) &&
                                   command(
                                       "dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                                       "/org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "
                                       "string:org.freedesktop.secrets 2>/dev/null")
                                           .find("uint32 " + std::to_string(record_->pid)) != std::string::npos;
                          },
                          std::chrono::seconds(15));
  }

 private:
  std::optional<testing::ProcessRecord> record_;
};

// A login keyring loaded locked from disk, its unlock prompt failing (no display to show it on):
// the key is read as locked, never as missing, and nothing is written over it. The libsecret
// connection of this process belongs to the daemon it started with, so the reads after the
// replacement are made by new processes.
TEST(KeyringLocked, ALockedKeyringIsNeverTakenForOneWithoutTheKey) {
  const char* password = std::getenv("MORVELT_TEST_KEYRING_PASSWORD");
  ASSERT_NE(password, nullptr) << "run inside tests/support/with-secret-service.sh";
  SystemKeychain keychain;
  const std::string key = DatabaseKey::loadOrCreate(keychain, "com.morvelt.locked",
                                                    KeyedFiles(paths::applicationSupport()));
  const std::string probe = MORVELT_KEYCHAIN_PROBE;
  {
    KeyringDaemon locked(std::nullopt);
    ASSERT_TRUE(locked.answers());
    const std::string out = command("'" + probe + "' key com.morvelt.locked 2>&1");
    EXPECT_NE(out.find("the keyring is locked"), std::string::npos) << out;
    EXPECT_EQ(out.find(key), std::string::npos);
    // An item that is not there either: behind a locked default collection it cannot be told
    // absent, so the read says locked.
    const std::string absent = command("'" + probe + "' expect -25308 10000 2>&1");
    EXPECT_EQ(absent.rfind("status=-25308 ", 0), 0u) << absent;
  }
  KeyringDaemon unlocked(std::string{password});
  ASSERT_TRUE(unlocked.answers());
  EXPECT_EQ(command("secret-tool lookup service com.morvelt.locked account db-key"), key);
  const std::string items = command("secret-tool search --all service com.morvelt.locked account db-key 2>&1");
  std::size_t count = 0;
  for (auto at = items.find("\n[/"); at != std::string::npos; at = items.find("\n[/", at + 1)) ++count;
  if (items.rfind("[/", 0) == 0) ++count;
  EXPECT_EQ(count, 1u) << items;
  // Unlocked, the probe reads the same key.
  EXPECT_EQ(command("'" + probe + "' key com.morvelt.locked"), key + "\n");
}

// The keyring's other programs, run by tests/support/keyring-helper.py: a stand-in for its
// unlock prompter that records what it is asked (it answers nothing, so no prompt can end the
// test's wait), and an unlock with the password.
class KeyringHelper {
 public:
  static std::string path() { return std::string(MORVELT_SOURCE_DIR) + "/tests/support/keyring-helper.py"; }
  static bool unlock(const std::string& password) {
    return testing::runProgram("/usr/bin/python3", {path(), "unlock", password}, {}).exitStatus == 0;
  }
};
class PromptRecorder {
 public:
  explicit PromptRecorder(std::filesystem::path file) : file_(std::move(file)) {
    testing::SpawnOptions options;
    options.arguments = {"/usr/bin/python3", KeyringHelper::path(), "record", file_.string()};
    options.environment = testing::environmentWith({});
    options.captureOutput = true;
    std::string failure;
    auto spawned = testing::spawn(options, &failure);
    EXPECT_TRUE(spawned) << failure;
    if (!spawned) return;
    record_ = spawned->record;
    ready_ = testing::readLine(spawned->outputFd, std::chrono::seconds(15)) == std::optional<std::string>("ready");
  }
  ~PromptRecorder() {
    if (record_) testing::terminate(*record_);
  }
  PromptRecorder(const PromptRecorder&) = delete;
  PromptRecorder& operator=(const PromptRecorder&) = delete;
  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] std::string calls() const { return testing::readWholeFile(file_); }

 private:
  std::filesystem::path file_;
  std::optional<testing::ProcessRecord> record_;
  bool ready_ = false;
};

// A console mode reads the keyring without its prompt: behind the lock it is told "locked" at
// once, and nobody was asked to unlock anything.
TEST(KeyringLocked, AReaderWithoutPromptsIsToldItIsLockedAndNothingPrompts) {
  const char* password = std::getenv("MORVELT_TEST_KEYRING_PASSWORD");
  ASSERT_NE(password, nullptr) << "run inside tests/support/with-secret-service.sh";
  const std::string probe = MORVELT_KEYCHAIN_PROBE;
  std::string key;
  {
    KeyringDaemon unlocked(std::string{password});
    ASSERT_TRUE(unlocked.answers());
    key = command("'" + probe + "' key com.morvelt.unprompted");
    ASSERT_EQ(key.size(), 65u) << key;
  }
  KeyringDaemon locked(std::nullopt);
  ASSERT_TRUE(locked.answers());
  const PromptRecorder prompts(std::filesystem::path(std::getenv("HOME")) / "prompts.txt");
  ASSERT_TRUE(prompts.ready());
  const std::string out = command("'" + probe + "' unprompted com.morvelt.unprompted 2>&1");
  EXPECT_NE(out.find("the keyring is locked"), std::string::npos) << out;
  EXPECT_EQ(prompts.calls(), "");
  // Unlocked, the same reader reads the key.
  ASSERT_TRUE(KeyringHelper::unlock(password));
  EXPECT_EQ(command("'" + probe + "' unprompted com.morvelt.unprompted"), key);
}

// The keyring unlocked by another program while something waits for it is heard, once; items
// stored in it afterwards are no unlock.
TEST(KeyringLocked, AnUnlockByAnotherProgramIsHeardOnce) {
  const char* password = std::getenv("MORVELT_TEST_KEYRING_PASSWORD");
  ASSERT_NE(password, nullptr) << "run inside tests/support/with-secret-service.sh";
  {
    KeyringDaemon unlocked(std::string{password});
    ASSERT_TRUE(unlocked.answers());
  }
  KeyringDaemon locked(std::nullopt);
  ASSERT_TRUE(locked.answers());
  std::atomic<int> heard = 0;
  linux_secrets::SecretServiceUnlocks unlocks([&] { ++heard; }, atspi::sessionBusAddress());
  ASSERT_TRUE(unlocks.listening());
  EXPECT_EQ(heard.load(), 0);
  ASSERT_TRUE(KeyringHelper::unlock(password));
  EXPECT_TRUE(testing::eventually([&] { return heard.load() == 1; }, std::chrono::seconds(10))) << heard.load();
  ASSERT_EQ(command("printf s | secret-tool store --label=other service com.morvelt.other account a; echo $?"), "0\n");
  // A watch that begins after the unlock is told at once: it may have been the one awaited.
  std::atomic<int> late = 0;
  linux_secrets::SecretServiceUnlocks after([&] { ++late; }, atspi::sessionBusAddress());
  ASSERT_TRUE(after.listening());
  EXPECT_TRUE(testing::eventually([&] { return late.load() == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(heard.load(), 1);
}

}  // namespace
}  // namespace morvelt::clip
