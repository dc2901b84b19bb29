// Clipboard history in the application object: the clipboard service made through its factory
// with the application's hooks, the paste queue joined to it, the history panel opened by its
// hot key over the running service, the paste-next hot key, and the panel closed at shutdown.

#include <gtest/gtest.h>

#include <fstream>

#include "ClipCore/DatabaseKey.h"
#include "MorveltApp/Core/History/ClipboardPanel.h"
#include "MorveltApp/Core/History/InMemoryClipboardPanelView.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "Platform/Clipboard/InMemoryPasteboard.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"
#include "Platform/Secrets/KeyStore.h"
#include "Platform/Session/InMemoryAppIcon.h"
#include "Platform/Session/InMemoryWindowActivation.h"
#include "ShellDesktop.h"
#include "support/FileText.h"

namespace morvelt::app::shelltest {
namespace {

using namespace std::chrono_literals;
constexpr std::string_view kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// The desktop facilities only the clipboard service uses; the service's keep-alive.
struct ClipboardDesk {
  explicit ClipboardDesk(const Clock& clock) : keyboard(clock) {}
  InMemoryPasteboard board;
  InMemoryWindowActivation windows;
  InMemoryKeyEventPoster keyboard;
  InMemoryAppIcon icons;
};

class ClipboardWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("MORVELT_LOG_FILE", (desk.folder.path() / "morvelt.log").c_str(), 1);
    DiagnosticLog::reloadConfiguration();
    keychain->write(clip::Bytes(kKey.begin(), kKey.end()), clip::SystemKeychain::service, clip::DatabaseKey::account);
    desk.front.activate(RunningApplication{"org.example.Editor", 77, "Editor"});
    desk.settings->set("true", Settings::Key::onboarding);
    desk.services.clipboard = [this](AppDelegate& made) -> std::shared_ptr<ClipboardControl> {
      auto facilities = std::make_shared<ClipboardDesk>(desk.clock);
      ClipboardEnvironment environment{desk.loop,        desk.clock,          facilities->board,
                                       desk.front,       facilities->windows, facilities->keyboard,
                                       desk.permissions, desk.secure,         facilities->icons};
      environment.keychain = [k = keychain] { return std::make_unique<Keychain>(k); };
      environment.keyLockFile = desk.folder.path() / "clip.lock";
      environment.supportDirectory = desk.folder.path() / "support";
      environment.appBuild = "test";
      board = &facilities->board;
      return made.makeClipboardService(std::move(environment), facilities);
    };
    desk.services.historyPanel = [this](AppDelegate& made) {
      auto window = std::make_unique<InMemoryClipboardPanelView>();
      view = window.get();
      return made.makeHistoryPanel(std::move(window));
    };
  }
  void TearDown() override {
    if (app) app->applicationWillTerminate();
    app.reset();
    ::unsetenv("MORVELT_LOG_FILE");
    DiagnosticLog::reloadConfiguration();
  }

  class Keychain final : public clip::KeychainStore {
   public:
    explicit Keychain(std::shared_ptr<clip::InMemoryKeychain> inner) : inner_(std::move(inner)) {}
    std::optional<clip::Bytes> read(std::string_view s, std::string_view a) override { return inner_->read(s, a); }
    void write(std::span<const std::uint8_t> d, std::string_view s, std::string_view a) override {
      inner_->write(d, s, a);
    }
    void remove(std::string_view s, std::string_view a) override { inner_->remove(s, a); }

   private:
    std::shared_ptr<clip::InMemoryKeychain> inner_;
  };

  // The controller of the panel the application made.
  [[nodiscard]] ClipboardPanelController& controller() const {
    auto* panel = dynamic_cast<ClipboardPanel*>(app->historyPanel());
    if (panel == nullptr) throw std::logic_error("no history panel");
    return panel->controller();
  }
  // Launches and waits for the clipboard service to run.
  void launch() {
    app = desk.launch();
    ASSERT_TRUE(app->clipboardService());
    ASSERT_TRUE(desk.runUntil([&] { return app->clipboardService()->state().isRunning(); }));
  }
  // Another application copies a text; waits until the history holds it.
  void copy(const std::string& text) {
    const auto before = app->clipboardService()->recent().size();
    board->declareText("public.utf8-plain-text", text);
    ASSERT_TRUE(desk.runUntil([&] { return app->clipboardService()->recent().size() > before; }));
  }
  [[nodiscard]] std::string logged() const { return morvelt::testing::fileText(desk.folder.path() / "morvelt.log"); }

  ShellDesktop desk;
  std::shared_ptr<clip::InMemoryKeychain> keychain = std::make_shared<clip::InMemoryKeychain>();
  InMemoryPasteboard* board = nullptr;
  InMemoryClipboardPanelView* view = nullptr;
  std::shared_ptr<AppDelegate> app;
};

TEST_F(ClipboardWiringTest, TheServiceRunsWithTheApplicationsHooks) {
  clip::RetentionPolicy kept;
  kept.maxItems = 1234;
  {
    Settings settings(desk.settings, layout::AggressivenessLevel::defaultLevel(), Settings::standardRetentionCeiling());
    settings.setRetention(kept);
  }
  launch();
  auto& service = *app->clipboardService();
  ASSERT_TRUE(service.retention);
  EXPECT_EQ(service.retention().maxItems, 1234);
  // The keyboard layout in use, from the application's snapshot and the live layout.
  ASSERT_TRUE(service.activeLayout);
  const auto layout = service.activeLayout();
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->sourceID(), kUS);

  // A copy reaches the menu (onChange) and a recording queue (the queue's hooks).
  const auto menus = desk.views.status.menus.size();
  app->pasteNextFired();  // no queue: recording begins
  ASSERT_TRUE(app->pasteQueue().queue());
  EXPECT_TRUE(app->pasteQueue().queue()->recording);
  EXPECT_NE(logged().find("queue.recording"), std::string::npos) << logged();
  copy("first");
  EXPECT_GT(desk.views.status.menus.size(), menus);
  // The rows can show the copy (a refresh for another reason) before its event reaches the queue.
  EXPECT_TRUE(desk.runUntil([&] { return app->pasteQueue().queue()->items.size() == 1u; }))
      << app->pasteQueue().queue()->items.size();
  // The recording plate names the paste-next chord as a global chord.
  EXPECT_NE(app->lastResult().find("Ctrl+Alt+V"), std::string::npos) << app->lastResult();
}

// Apply in Settings enforces the new limits at once: the history and the menu keep only as many
// items as the new limit allows, without a new start.
TEST_F(ClipboardWiringTest, ApplyingASmallerHistoryLimitInSettingsDropsTheItemsOverItAtOnce) {
  launch();
  for (int i = 0; i < 12; ++i) copy("item " + std::to_string(i));
  ASSERT_TRUE(desk.views.status.choose("Settings…"));
  ASSERT_NE(app->preferences(), nullptr);
  auto& pane = app->preferences()->clipboard();
  auto texts = pane.fieldTexts();
  texts[static_cast<std::size_t>(ClipboardPane::Field::entries)] = "5";
  pane.apply(texts);
  EXPECT_TRUE(desk.runUntil([&] { return app->clipboardService()->recent().size() == 5; }))
      << app->clipboardService()->recent().size() << "\n"
      << logged();
  const auto& menu = desk.views.status.menu;
  EXPECT_EQ(std::count_if(menu.begin(), menu.end(),
                          [](const MenuRow& row) { return row.title.find("item ") != std::string::npos; }),
            5)
      << ::testing::PrintToString(desk.views.status.menus.back());
}

// The rules and the history read the keyring apart, and again at every retry: a keyring that
// stays locked, or none at all, is logged as an error once per run, not by each reader.
TEST_F(ClipboardWiringTest, WhatIsWrongWithTheKeyringIsLoggedOnce) {
  for (const std::int32_t status : {keystatus::interactionNotAllowed, keystatus::notAvailable}) {
    SCOPED_TRACE(status);
    std::ofstream(desk.folder.path() / "morvelt.log", std::ios::trunc).close();
    keychain->failReads(status);
    desk.keychain.failReads(status);
    app = desk.launch();
    ASSERT_TRUE(app->clipboardService());
    ASSERT_TRUE(
        desk.runUntil([&] { return app->clipboardService()->state().kind == ClipboardService::State::Case::failed; }));
    desk.views.status.open();  // the menu retries what waits for a locked keyring
    ASSERT_TRUE(desk.runUntil([&] { return !app->rulesReopening(); }));
    const std::string text = logged();
    std::size_t errors = 0;
    for (std::size_t at = text.find(" error "); at != std::string::npos; at = text.find(" error ", at + 1)) ++errors;
    EXPECT_EQ(errors, 1u) << text;
    app->applicationWillTerminate();
    app.reset();
  }
}

TEST_F(ClipboardWiringTest, ThePanelHotKeyOpensThePanelOverTheRunningService) {
  launch();
  copy("alpha");
  copy("bravo");
  copy("charlie");
  app->toggleClipboardPanel();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->visible);
  ASSERT_TRUE(desk.runUntil([&] { return view->rows().size() == 3; }));
  EXPECT_EQ(view->titles(), (std::vector<std::string>{"charlie", "bravo", "alpha"}));
  EXPECT_EQ(view->status, "3 · Ctrl+/ help");
  view->type("br");
  ASSERT_TRUE(desk.runUntil([&] { return view->rows().size() == 1; }));
  EXPECT_EQ(view->titles(), std::vector<std::string>{"bravo"});
  view->type("");
  ASSERT_TRUE(desk.runUntil([&] { return view->rows().size() == 3; }));

  // Marked rows and the paste-next hot key: a queue of them, oldest copy first, the panel
  // closed; the first is pasted at once.
  view->commandClick(2);
  ASSERT_EQ(controller().markedIDsForQueue().size(), 2u);
  app->pasteNextFired();
  EXPECT_FALSE(view->visible);
  ASSERT_TRUE(app->pasteQueue().queue());
  EXPECT_EQ(app->pasteQueue().queue()->items.size(), 2u);
  ASSERT_TRUE(desk.runUntil([&] { return logged().find("queue.pasted") != std::string::npos; }));
  EXPECT_NE(logged().find("queue.started"), std::string::npos);
  EXPECT_NE(logged().find("queue.pasted index=1 of=2"), std::string::npos) << logged();

  // The hot key again toggles; shutdown closes the panel.
  app->toggleClipboardPanel();
  EXPECT_TRUE(view->visible);
  app->toggleClipboardPanel();
  EXPECT_FALSE(view->visible);
  app->toggleClipboardPanel();
  const auto dismissals = controller().dismissals();
  app->applicationWillTerminate();
  EXPECT_FALSE(view->visible);
  EXPECT_EQ(controller().dismissals(), dismissals + 1);
}

TEST_F(ClipboardWiringTest, WithoutARunningServiceThePanelStaysShutAndTheMenuSaysWhy) {
  // A history the key cannot open: the service fails to start.
  keychain->write(clip::Bytes(64, 'x'), clip::SystemKeychain::service, clip::DatabaseKey::account);
  app = desk.launch();
  ASSERT_TRUE(app->clipboardService());
  ASSERT_TRUE(
      desk.runUntil([&] { return app->clipboardService()->state().kind != ClipboardService::State::Case::off; }));
  ASSERT_FALSE(app->clipboardService()->state().isRunning());
  app->toggleClipboardPanel();
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(app->lastResult(), "the clipboard is not working");
  EXPECT_EQ(desk.views.status.statusLines.back(), "the clipboard is not working");
}

}  // namespace
}  // namespace morvelt::app::shelltest
