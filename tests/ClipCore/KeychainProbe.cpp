// A small program for the keyring tests that need more than one process or a bus of their own.
//   keychain_probe key SERVICE [AT [DELAY]]
//                                       prints the database key of SERVICE (made if missing),
//                                       starting at AT milliseconds since 1970, every write
//                                       held back by DELAY milliseconds (to widen races)
//   keychain_probe expect STATUS MS     reads an item with a time-out of MS milliseconds and
//                                       succeeds when the read fails with STATUS in time
//   keychain_probe unprompted SERVICE   prints the database key of SERVICE as a console mode
//                                       reads it (never through the keyring's unlock prompt)
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "Platform/Base/Paths.h"
#include "Platform/Linux/Secrets/LinuxKeyStore.h"

namespace {

// A keychain whose writes wait first: racers that all found no item write one after another,
// unless the key-creation lock keeps them apart.
class DelayedKeychain final : public morvelt::clip::KeychainStore {
 public:
  DelayedKeychain(morvelt::clip::KeychainStore& inner, std::chrono::milliseconds delay)
      : inner_(inner), delay_(delay) {}
  std::optional<morvelt::clip::Bytes> read(std::string_view s, std::string_view a) override {
    return inner_.read(s, a);
  }
  void write(std::span<const std::uint8_t> d, std::string_view s, std::string_view a) override {
    std::this_thread::sleep_for(delay_);
    inner_.write(d, s, a);
  }
  void remove(std::string_view s, std::string_view a) override { inner_.remove(s, a); }
  // The keyring has no create-only write: this one checks, then writes after the delay.
  bool add(std::span<const std::uint8_t> d, std::string_view s, std::string_view a) override {
    if (inner_.read(s, a)) return false;
    write(d, s, a);
    return true;
  }

 private:
  morvelt::clip::KeychainStore& inner_;
  std::chrono::milliseconds delay_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace morvelt;
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "key" && argc >= 3 && argc <= 5) {
      clip::SystemKeychain system;
      DelayedKeychain keychain(system, std::chrono::milliseconds(argc == 5 ? std::atoi(argv[4]) : 0));
      if (argc >= 4) {
        // Every racer starts at the same moment, so their first reads all find no item.
        std::this_thread::sleep_until(
            std::chrono::system_clock::time_point(std::chrono::milliseconds(std::atoll(argv[3]))));
      }
      // No history in the throw-away home: the key may be made.
      std::cout << clip::DatabaseKey::loadOrCreate(keychain, argv[2], clip::KeyedFiles(paths::applicationSupport()))
                << "\n";
      return 0;
    }
    if (mode == "unprompted" && argc == 3) {
      auto keychain = clip::SystemKeychain::withoutPrompts();
      std::cout << clip::DatabaseKey::loadOrCreate(keychain, argv[2], clip::KeyedFiles(paths::applicationSupport()))
                << "\n";
      return 0;
    }
    if (mode == "expect" && argc == 4) {
      const auto expected = static_cast<std::int32_t>(std::atoi(argv[2]));
      const auto timeout = std::chrono::milliseconds(std::atoi(argv[3]));
      linux_secrets::LinuxKeyStore store(timeout);
      const auto start = std::chrono::steady_clock::now();
      const auto result = store.read("com.morvelt.test", "probe");
      const auto elapsed = std::chrono::steady_clock::now() - start;
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
      const std::int32_t status = result.ok() ? 0 : result.error().status;
      std::cout << "status=" << status << " elapsed_ms=" << ms << "\n";
      return status == expected && elapsed < timeout + std::chrono::seconds(4) ? 0 : 1;
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: keychain_probe key SERVICE | expect STATUS MS | unprompted SERVICE\n";
  return 2;
}
