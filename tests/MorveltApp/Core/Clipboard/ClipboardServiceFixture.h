#pragma once
// A clipboard service over the in-memory desktop: a main loop the test runs by hand, an
// in-memory clipboard another "application" copies to, a keychain holding the test's key, and a
// history in a throw-away home. The capture monitor polls for real, so a copy shows up within
// a poll or two. Diagnostic records go to a file of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClipCore/BlobStore.h"
#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "ClipCore/TextNormalizer.h"
#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Clipboard/InMemoryPasteboard.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"
#include "Platform/Session/InMemoryAppIcon.h"
#include "Platform/Session/InMemoryFrontApplication.h"
#include "Platform/Session/InMemoryInputPermissions.h"
#include "Platform/Session/InMemorySecureInput.h"
#include "Platform/Session/InMemoryWindowActivation.h"
#include "support/FileText.h"
#include "support/TempHome.h"

namespace morvelt::app::test {

using namespace std::chrono_literals;

inline constexpr std::string_view kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
inline constexpr std::int64_t kNow = 1'700'000'000'000;
inline constexpr std::int64_t kDayMS = 86'400'000;
inline constexpr std::string_view kPlainText = "public.utf8-plain-text";

// The applications the tests copy from: an editor and a terminal.
inline const RunningApplication kEditor{"org.example.Editor", 77, "editor"};
inline const RunningApplication kTerminal{"XTerm", 88, "XTerm"};

// A keychain every start of the test's services shares.
class SharedKeychain final : public clip::KeychainStore {
 public:
  explicit SharedKeychain(std::shared_ptr<clip::InMemoryKeychain> keychain) : keychain_(std::move(keychain)) {}
  std::optional<clip::Bytes> read(std::string_view service, std::string_view account) override {
    return keychain_->read(service, account);
  }
  void write(std::span<const std::uint8_t> data, std::string_view service, std::string_view account) override {
    keychain_->write(data, service, account);
  }
  void remove(std::string_view service, std::string_view account) override { keychain_->remove(service, account); }
  bool add(std::span<const std::uint8_t> data, std::string_view service, std::string_view account) override {
    return keychain_->add(data, service, account);
  }

 private:
  std::shared_ptr<clip::InMemoryKeychain> keychain_;
};

class ClipboardServiceTest : public ::testing::Test {
 public:
  void SetUp() override {
    ::setenv("MORVELT_LOG_FILE", logFile().c_str(), 1);
    ::unsetenv("MORVELT_LOG_LEVEL");
    DiagnosticLog::reloadConfiguration();
    keychain->write(clip::Bytes(kKey.begin(), kKey.end()), clip::SystemKeychain::service, clip::DatabaseKey::account);
    front.activate(kEditor);
    service = makeService();
  }
  void TearDown() override {
    service.reset();
    ::unsetenv("MORVELT_LOG_FILE");
    DiagnosticLog::reloadConfiguration();
  }

  [[nodiscard]] std::filesystem::path folder() const { return home.root() / "support"; }
  [[nodiscard]] std::filesystem::path logFile() const { return home.root() / "morvelt.log"; }
  [[nodiscard]] std::string logged() const { return morvelt::testing::fileText(logFile()); }

  ClipboardEnvironment environment() {
    ClipboardEnvironment e{loop, clock, board, front, windows, keyboard, permissions, secure, icons};
    e.keychain = [k = keychain] { return std::make_unique<SharedKeychain>(k); };
    e.keyLockFile = home.root() / "keychain.lock";
    e.supportDirectory = folder();
    e.appBuild = "test";
    e.deviceName = "Test computer";
    e.hostMenu = std::make_shared<clip::ApplicationPasteTable>(TerminalCheck(focusedRole, [](std::int32_t pid) {
      return pid == kTerminal.pid ? std::vector<std::string>{"gnome-terminal-server"}
                                  : std::vector<std::string>{"editor"};
    }));
    return e;
  }

  std::shared_ptr<ClipboardService> makeService() {
    auto made = std::make_shared<ClipboardService>(environment(), "com.hollowmarsh.morvelt", [this] { ++changes; });
    made->onCopied = [this](const std::string& id) { copied.push_back(id); };
    made->onDeleted = [this](const std::string& id) { deleted.push_back(id); };
    return made;
  }

  // Runs the main loop until the condition holds (true) or the time is up (false).
  bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
    return loop.runUntil(condition, timeout);
  }

  void start() {
    bool done = false;
    service->start([&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
  }
  void stop() {
    bool done = false;
    service->stop([&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
  }

  // The answer of an operation that replies once.
  template <class T, class Operation>
  T answer(Operation operation) {
    std::optional<T> got;
    operation([&](T value) { got.emplace(std::move(value)); });
    EXPECT_TRUE(runUntil([&] { return got.has_value(); })) << "no answer";
    return got ? std::move(*got) : T{};
  }
  template <class Operation>
  void finish(Operation operation) {
    bool done = false;
    operation([&] { done = true; });
    EXPECT_TRUE(runUntil([&] { return done; })) << "did not finish";
  }

  // Another application copies a text; the id of the item it becomes in the recent rows.
  std::string copyText(const std::string& text) {
    const std::size_t before = copied.size();
    board.declareText(kPlainText, text);
    EXPECT_TRUE(runUntil([&] { return copied.size() > before; })) << "the copy was not captured";
    return copied.size() > before ? copied.back() : std::string();
  }

  // A history written before the service starts, with the test's key.
  void seed(const std::function<void(clip::ClipStore&)>& fill) {
    auto database = std::make_shared<clip::ClipDatabase>(folder() / "clip.db", kKey, "test",
                                                         clip::ClipDatabase::Schema::clip());
    auto blobs = clip::BlobStore::open(folder() / "Blobs", *crypto::SymmetricKey::fromHex(kKey));
    ASSERT_TRUE(blobs.ok());
    {
      clip::ClipStore store(database, blobs.value(), "device-seed", "Seed", kNow - kDayMS);
      fill(store);
    }
    database->close();
  }
  // Runs statements on the history beside the service.
  void sql(const std::string& statement) {
    clip::ClipDatabase database(folder() / "clip.db", kKey, "test", clip::ClipDatabase::Schema::clip());
    database.execute(statement);
    database.close();
  }

  static clip::CapturedContent text(const std::string& body) {
    return clip::CapturedContent(clip::ClipKind::text,
                                 {{std::string(kPlainText), 0, clip::Bytes(body.begin(), body.end())}}, body,
                                 clip::TextNormalizer::preview(body, 512));
  }
  static clip::CapturedContent image(std::uint8_t seed, std::size_t bytes = 16) {
    clip::Bytes data(bytes, seed);
    return clip::CapturedContent(clip::ClipKind::image, {{"public.png", 0, data}}, std::nullopt);
  }
  static clip::SourceAttribution from(const RunningApplication& app) {
    return clip::SourceAttribution{clip::RunningAppRef{app.bundleID, app.name, app.pid}, std::nullopt, false,
                                   std::nullopt};
  }

  static std::vector<std::string> ids(const std::vector<clip::ClipItemRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id);
    return out;
  }

  morvelt::testing::TempHome home;
  InMemoryMainLoop loop;
  InMemoryClock clock{1'000'000'000, kNow};
  InMemoryPasteboard board;
  InMemoryFrontApplication front;
  InMemoryWindowActivation windows;
  InMemoryKeyEventPoster keyboard{clock};
  InMemoryInputPermissions permissions;
  InMemorySecureInput secure;
  InMemoryAppIcon icons;
  std::shared_ptr<clip::InMemoryKeychain> keychain = std::make_shared<clip::InMemoryKeychain>();
  std::shared_ptr<ClipboardService> service;
  // The role of the element in focus in a process, for the terminal check (none asked when
  // empty); a service made after it is set asks it.
  TerminalCheck::FocusedRole focusedRole;
  int changes = 0;
  std::vector<std::string> copied;
  std::vector<std::string> deleted;
};

}  // namespace morvelt::app::test
