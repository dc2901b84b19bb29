#pragma once
// The application object on an in-memory desktop: a main loop run by hand (its clock is the
// application's clock too), the in-memory desktop facilities, the keyboard layouts us,
// ua(winkeys) and ru, an in-memory keychain and settings, the shipped language models, a rules
// database in a throw-away folder, and views that record every menu and icon they are given.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ClipCore/Keychain.h"
#include "LayoutCore/LexiconOracle.h"
#include "LayoutXkb/InMemoryLayoutSource.h"
#include "MorveltApp/Core/AppRules/InMemoryApplications.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Login/InMemoryLoginItem.h"
#include "MorveltApp/Core/Settings/InMemorySettings.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/Shell/AppEnvironment.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Base/InMemoryNotificationCenter.h"
#include "Platform/Base/Localization.h"
#include "Platform/Keyboard/InMemoryHotkeyRegistrar.h"
#include "Platform/Keyboard/InMemoryKeyboardHold.h"
#include "Platform/Session/InMemoryAccessibilityStatus.h"
#include "Platform/Session/InMemoryFrontApplication.h"
#include "Platform/Session/InMemoryInputPermissions.h"
#include "Platform/Session/InMemorySecureInput.h"
#include "Platform/Session/InMemoryWakeNotices.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

namespace morvelt::app::shelltest {

// Sends the diagnostic log to a file for the life of the object.
class LogFile {
 public:
  explicit LogFile(std::filesystem::path path) : path_(std::move(path)) {
    setenv("MORVELT_LOG_FILE", path_.c_str(), 1);
    DiagnosticLog::reloadConfiguration();
  }
  ~LogFile() {
    unsetenv("MORVELT_LOG_FILE");
    DiagnosticLog::reloadConfiguration();
  }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  [[nodiscard]] std::string text() const { return testing::fileText(path_); }

 private:
  std::filesystem::path path_;
};

inline constexpr const char* kUS = "com.apple.keylayout.US";
inline constexpr const char* kUkrainian = "com.apple.keylayout.Ukrainian-PC";
inline constexpr const char* kRussian = "com.apple.keylayout.RussianWin";

// The main loop's time as the application's clocks: uptime and wall clock move together with
// the loop's timers.
class LoopClock final : public Clock {
 public:
  explicit LoopClock(const InMemoryMainLoop& loop) : loop_(loop) {}
  [[nodiscard]] std::uint64_t uptimeNanoseconds() const override {
    return 1'000'000'000ULL + static_cast<std::uint64_t>(loop_.now().count()) * 1'000'000ULL;
  }
  [[nodiscard]] std::int64_t wallMilliseconds() const override { return 1'700'000'000'000LL + loop_.now().count(); }

 private:
  const InMemoryMainLoop& loop_;
};

// A status item that keeps every menu and icon it was given.
class RecordingStatusItem final : public StatusItem {
 public:
  explicit RecordingStatusItem(std::vector<std::string>& journal) : journal_(journal) {}
  void setIcon(StatusSymbol symbol, const std::string& fallbackTitle) override {
    icons.push_back(symbol);
    fallback = fallbackTitle;
    if (icons.size() == 1) journal_.push_back("icon");
  }
  void setMenu(std::vector<MenuRow> rows) override {
    if (menus.empty()) journal_.push_back("menu");
    statusLines.push_back(rows.empty() ? std::string() : statusLineOf(rows));
    menu = std::move(rows);
    menus.push_back(titles(menu));
  }
  [[nodiscard]] std::optional<ScreenRect> frame() const override { return std::nullopt; }
  void setOnOpen(std::function<void()> opened) override { onOpen = std::move(opened); }
  // The user opens the menu.
  void open() {
    if (onOpen) onOpen();
  }

  // Runs the action of the row with this title; whether one ran.
  bool choose(const std::string& title) {
    const MenuRow* row = findRow(menu, title);
    if (row == nullptr || !row->enabled || !row->action) return false;
    auto action = row->action;
    action();
    return true;
  }
  [[nodiscard]] StatusSymbol icon() const { return icons.back(); }

  std::vector<StatusSymbol> icons;
  std::string fallback;
  std::vector<MenuRow> menu;
  std::vector<std::vector<std::string>> menus;
  // The status line of every menu, in order.
  std::vector<std::string> statusLines;
  std::function<void()> onOpen;

 private:
  // The first information row that is not the secure-input notice.
  static std::string statusLineOf(const std::vector<MenuRow>& rows);
  std::vector<std::string>& journal_;
};

// Windows that count how often they were put in front.
struct RecordingWindows {
  int settingsShown = 0;
  // How often the Settings window drew its way out of a lost history key again.
  int historyKeyRedraws = 0;
  int appRulesShown = 0;
  int appRulesRebuilds = 0;
  // The card styles the App Rules window was given after a change of the display options.
  std::vector<SurfaceStyle> appRulesStyles;
  int onboardingShown = 0;
  int onboardingRenders = 0;
};

class RecordingPreferencesView final : public PreferencesView {
 public:
  explicit RecordingPreferencesView(RecordingWindows& windows) : windows_(windows) {}
  void selectTab(SettingsTab tab) override { tabs.push_back(tab); }
  void present() override { ++windows_.settingsShown; }
  void transformsChanged() override {}
  void historyKeyChanged() override { ++windows_.historyKeyRedraws; }
  void dispose() override { delete this; }
  std::vector<SettingsTab> tabs;

 private:
  RecordingWindows& windows_;
};

class RecordingAppRulesView final : public AppRulesView {
 public:
  explicit RecordingAppRulesView(RecordingWindows& windows) : windows_(windows) {}
  void rebuild(const AppRulesShown&) override { ++windows_.appRulesRebuilds; }
  void scrollTo(const std::string&) override {}
  void present() override {
    ++windows_.appRulesShown;
    visible = true;
  }
  [[nodiscard]] bool isVisible() const override { return visible; }
  void restyle(const SurfaceStyle& style) override { windows_.appRulesStyles.push_back(style); }
  bool visible = false;

 private:
  RecordingWindows& windows_;
};

// The first-run window: closing it tells its controller, as the real window does.
class RecordingOnboardingView final : public OnboardingView {
 public:
  RecordingOnboardingView(OnboardingWindowController& controller, RecordingWindows& windows)
      : controller_(controller), windows_(windows) {}
  void render() override { ++windows_.onboardingRenders; }
  void present() override { ++windows_.onboardingShown; }
  void close() override { controller_.windowWillClose(); }
  void dispose() override { delete this; }

 private:
  OnboardingWindowController& controller_;
  RecordingWindows& windows_;
};

class RecordingViews final : public AppViews {
 public:
  explicit RecordingViews(std::vector<std::string>& journal) : status(journal), journal_(journal) {}
  StatusItem& statusItem() override {
    journal_.push_back("statusItem");
    return status;
  }
  void showAbout() override { ++about; }
  std::unique_ptr<PreferencesView> makePreferencesWindow(PreferencesWindowController&) override {
    return std::make_unique<RecordingPreferencesView>(windows);
  }
  std::unique_ptr<AppRulesView> makeAppRulesWindow(AppRulesController&) override {
    return std::make_unique<RecordingAppRulesView>(windows);
  }
  std::unique_ptr<OnboardingView> makeOnboardingWindow(OnboardingWindowController& controller) override {
    return std::make_unique<RecordingOnboardingView>(controller, windows);
  }
  std::optional<std::vector<std::uint8_t>> applicationIcon(std::string_view appID, int side) override {
    iconRequests.push_back(std::string(appID) + "@" + std::to_string(side));
    if (!icons.contains(std::string(appID))) return std::nullopt;
    return std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'};
  }
  void ask(const Question& question, std::function<void(bool)> answer) override {
    questions.push_back(question.message + " | " + question.details);
    answer(answers);
  }
  bool openURL(const std::string& address) override {
    opened.push_back(address);
    return browser;
  }

  RecordingStatusItem status;
  int about = 0;
  RecordingWindows windows;
  // Applications that have an icon, and every icon asked for ("id@side").
  std::set<std::string> icons;
  std::vector<std::string> iconRequests;
  // Every question asked ("message | details") and the answer each gets.
  std::vector<std::string> questions;
  bool answers = true;
  std::vector<std::string> opened;
  bool browser = true;  // whether a browser takes the addresses

 private:
  std::vector<std::string>& journal_;
};

class FakeUpdates final : public UpdateChecker {
 public:
  explicit FakeUpdates(std::vector<std::string>& journal) : journal_(journal) {}
  void start() override { journal_.push_back("updater"); }
  void checkForUpdates() override { ++checks; }
  MenuRow menuRow() override {
    return MenuRow::item(l10n::localized(textDomain, "Check for Updates…"), [this] { checkForUpdates(); });
  }
  int checks = 0;

 private:
  std::vector<std::string>& journal_;
};

// A live tap that records what the application asks of it.
class FakeLiveTap final : public LiveTap {
 public:
  std::optional<PermissionRequest> missingPermission() override {
    if (!permissionMissing) return std::nullopt;
    return PermissionRequest{"Keyboard listening: NOT granted — ask…", [this] {
                               ++permissionRequests;
                               if (grantOnRequest) permissionMissing = false;
                             }};
  }
  Result<std::string, StartFailure> start(const LiveTapContext& given) override {
    ++starts;
    context = given;
    if (failure) return fail(StartFailure{*failure});
    return std::string("live correction: on");
  }
  void stop() override { ++stops; }
  void poolChanged() override { ++poolChanges; }
  void heardLanguage(layout::LanguageTag language) override { heard.push_back(language); }
  std::optional<std::chrono::nanoseconds> sinceWordEnded() override { return sinceEnded; }
  void releaseKeys() override { ++releases; }
  // Holds on the user's keys for the actions that type, made while `holdsKeys` is set: each is in
  // place at once and runs `onHoldReleased` when released (where a test lets go of the keys the
  // user typed meanwhile).
  std::shared_ptr<KeyboardHold> holdKeysOnceUp(std::chrono::nanoseconds limit, std::chrono::nanoseconds) override {
    if (!holdsKeys) return nullptr;
    auto hold = std::make_shared<InMemoryKeyboardHold>(static_cast<std::uint64_t>(limit.count()), 0, [this] {
      if (onHoldReleased) onHoldReleased();
    });
    holds.push_back(hold);
    return hold;
  }
  // Whether one of the holds is on.
  [[nodiscard]] bool holding() const {
    return std::any_of(holds.begin(), holds.end(), [](const auto& hold) { return hold->holding(); });
  }

  bool permissionMissing = false;
  bool grantOnRequest = false;
  std::optional<std::string> failure;
  int starts = 0;
  int stops = 0;
  int poolChanges = 0;
  int permissionRequests = 0;
  std::vector<layout::LanguageTag> heard;
  // The time since the key that ended the word handed over went down, and how often the keys
  // held for a word were let go of.
  std::optional<std::chrono::nanoseconds> sinceEnded;
  int releases = 0;
  std::optional<LiveTapContext> context;
  bool holdsKeys = false;
  std::function<void()> onHoldReleased;
  std::vector<std::shared_ptr<InMemoryKeyboardHold>> holds;
};

// Global chords in memory, noting in the journal when the application first takes presses.
class JournalHotkeys final : public HotkeyRegistrar {
 public:
  JournalHotkeys(InMemoryHotkeyRegistrar& inner, std::vector<std::string>& journal)
      : inner_(inner), journal_(journal) {}
  Result<HotkeyToken, CarbonFailure> registerHotkey(std::uint16_t keyCode, std::uint32_t carbonModifiers,
                                                    std::uint32_t carbonID) override {
    return inner_.registerHotkey(keyCode, carbonModifiers, carbonID);
  }
  void unregister(const HotkeyToken& token) override { inner_.unregister(token); }
  [[nodiscard]] std::int32_t probe(std::uint16_t keyCode, std::uint32_t carbonModifiers) override {
    return inner_.probe(keyCode, carbonModifiers);
  }
  void setPressHandler(PressHandler handler) override {
    if (handler && !taken_) journal_.push_back("hotKeys");
    taken_ = taken_ || static_cast<bool>(handler);
    inner_.setPressHandler(std::move(handler));
  }
  void setSuspended(bool suspended) override { inner_.setSuspended(suspended); }

 private:
  InMemoryHotkeyRegistrar& inner_;
  std::vector<std::string>& journal_;
  bool taken_ = false;
};

// A clipboard service that stops when told to, or never.
class FakeClipboard final : public ClipboardControl {
 public:
  explicit FakeClipboard(MainLoop& loop, bool answersStop = true) : loop_(loop), answersStop_(answersStop) {}
  void start() override { ++starts; }
  void stop(std::function<void()> stopped) override {
    ++stops;
    // The stop itself needs the main thread, as the service's does.
    if (answersStop_) loop_.post(std::move(stopped));
  }
  int starts = 0;
  int stops = 0;

 private:
  MainLoop& loop_;
  bool answersStop_;
};

// The front application and the wake notices, noting in the journal when they are observed.
class JournalFront final : public FrontApplication {
 public:
  JournalFront(InMemoryFrontApplication& inner, std::vector<std::string>& journal) : inner_(inner), journal_(journal) {}
  [[nodiscard]] std::optional<RunningApplication> frontmost() const override { return inner_.frontmost(); }
  Registration observeActivations(Observer observer) override {
    journal_.push_back("front");
    return inner_.observeActivations(std::move(observer));
  }

 private:
  InMemoryFrontApplication& inner_;
  std::vector<std::string>& journal_;
};

class JournalWake final : public WakeNotices {
 public:
  JournalWake(InMemoryWakeNotices& inner, std::vector<std::string>& journal) : inner_(inner), journal_(journal) {}
  Registration observe(std::function<void()> observer) override {
    journal_.push_back("wake");
    return inner_.observe(std::move(observer));
  }

 private:
  InMemoryWakeNotices& inner_;
  std::vector<std::string>& journal_;
};

class ShellDesktop {
 public:
  ShellDesktop();
  ~ShellDesktop();

  // The environment over this desktop, with these views instead of the recording ones.
  [[nodiscard]] AppEnvironment environment(AppViews* otherViews = nullptr);
  // Makes the application object.
  std::shared_ptr<AppDelegate> make(std::shared_ptr<LiveTap> liveTap = nullptr);
  // Makes it, finishes launching and runs the main loop until the engine chain has settled.
  std::shared_ptr<AppDelegate> launch(std::shared_ptr<LiveTap> liveTap = nullptr);
  // Runs the main loop until the engine chain has settled; whether it did within 10 s.
  bool settle(const std::shared_ptr<AppDelegate>& app);
  // Runs the main loop until `done` answers true or 10 s have passed.
  bool runUntil(const std::function<bool()>& done);

  // A rules database in the user data folder with this key, holding these tables as the
  // database schema makes them; the key goes into the keychain.
  void prepareRulesDatabase(const std::function<void(clip::ClipDatabase&)>& change = {});
  // The exception rows stored in the rules database now.
  [[nodiscard]] std::vector<layout::ExceptionRow> storedRules();
  // The user's application profiles stored in the rules database now.
  [[nodiscard]] std::vector<keytap::AppProfile> storedProfiles();
  [[nodiscard]] std::filesystem::path legacyFolder() const;

  morvelt::testing::TempFolder folder{"morvelt-shell-"};
  std::vector<std::string> journal;
  InMemoryMainLoop loop;
  LoopClock clock{loop};
  InMemoryFrontApplication front;
  InMemorySecureInput secure;
  InMemoryInputPermissions permissions;
  InMemoryWakeNotices wake;
  JournalFront journalFront{front, journal};
  JournalWake journalWake{wake, journal};
  InMemoryHotkeyRegistrar hotkeys;
  JournalHotkeys journalHotkeys{hotkeys, journal};
  // The session's accessibility switch: on, nothing off the bus.
  InMemoryAccessibilityStatus accessibilityStatus;
  // The facilities of the corrections; the chords and the switch by default, tests add what they need.
  CorrectionDesktop corrections{.hotkeys = &journalHotkeys, .accessibilityStatus = &accessibilityStatus};
  std::shared_ptr<xkb::InMemoryLayoutSource> layouts;
  std::shared_ptr<InMemoryNotificationCenter> layoutNotices = std::make_shared<InMemoryNotificationCenter>();
  clip::InMemoryKeychain keychain;
  InMemoryLoginItem login;
  std::shared_ptr<InMemorySettings> settings = std::make_shared<InMemorySettings>();
  // A store of another kind in place of `settings`, when set.
  std::shared_ptr<SettingsStore> settingsStore;
  RecordingViews views{journal};
  FakeUpdates updates{journal};
  std::filesystem::path dataFolder;
  ServiceFactories services;
  // The installed applications: a text editor and a password manager.
  std::shared_ptr<InMemoryApplications> applications = std::make_shared<InMemoryApplications>(
      std::vector<InstalledApplication>{{"org.gnome.TextEditor", "Text Editor", "org.gnome.TextEditor"},
                                        {"org.keepassxc.KeePassXC", "KeePassXC", "keepassxc"}});
  // Whether the spell lexicon finds dictionaries.
  bool dictionaries = true;
  // The clipboard services made, in order.
  std::vector<std::shared_ptr<FakeClipboard>> clipboards;
  // Whether a made clipboard service answers its stop.
  bool clipboardAnswersStop = true;
};

}  // namespace morvelt::app::shelltest
