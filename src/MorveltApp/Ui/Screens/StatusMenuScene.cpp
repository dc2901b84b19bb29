/*
 * Starts the real application object over in-memory facilities and keeps the menu rows it builds.
 * Parts prepares the sample state, including the chosen trouble, before the application exists;
 * the scene's constructor then launches it and runs the event loop until the engine settles or the
 * time is up. Only after that are the sample rules and notices added and the menu rebuilt, since
 * rows() returns what was built last. The destructor ends the application before removing its
 * folder, then restores the log configuration that the constructor had silenced.
 */
#include "MorveltApp/Ui/Screens/StatusMenuScene.h"

// The application core first: Qt defines words the core uses as names.
#include "ClipCore/ClipCoreEvent.h"
#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/LexiconOracle.h"
#include "LayoutXkb/InMemoryLayoutSource.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "LayoutXkb/XkbLayoutName.h"
#include "MorveltApp/Core/AppRules/InMemoryApplications.h"
#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Settings/InMemorySettings.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/Shell/InMemoryAppViews.h"
#include "MorveltApp/Core/Shell/InMemoryClipboardHistory.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Base/InMemoryNotificationCenter.h"
#include "Platform/Base/Paths.h"
#include "Platform/Secrets/KeyStore.h"
#include "Platform/Session/InMemoryAccessibilityStatus.h"
#include "Platform/Session/InMemoryFrontApplication.h"
#include "Platform/Session/InMemoryInputPermissions.h"
#include "Platform/Session/InMemorySecureInput.h"
#include "Platform/Session/InMemoryWakeNotices.h"

#include <QCoreApplication>

#include "MorveltApp/Ui/Screens/InertLoginItem.h"
#include "MorveltApp/Ui/Screens/OffscreenStage.h"
#include "MorveltApp/Ui/Screens/ScreenFixtures.h"
#include "Platform/Linux/Qt/QtMainLoop.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace morvelt::ui {
namespace {

// How long the application may take to load its models and open its rules database.
constexpr auto kReadyWithin = std::chrono::seconds(30);

// Looks up a system keyboard layout by its XKB name, such as "ua(winkeys)", and files it under the
// given source identifier. An unknown name or a layout that can't be decoded gives nothing, and
// the caller leaves it out.
std::optional<layout::InstalledLayout> installed(const char* xkbName, std::string_view sourceID, const char* name) {
  const auto parsed = xkb::XkbLayoutName::parse(xkbName);
  if (!parsed) return std::nullopt;
  auto table = xkb::decodeLayout(*parsed, std::string(sourceID));
  if (!table) return std::nullopt;
  return xkb::InMemoryLayoutSource::installed(table.value(), true, name);
}

// A folder of its own under the system's temporary folder, gone with the scene.
std::filesystem::path scratchFolder() {
  // mkdtemp replaces the six X's inside this string, so it has to be a writable, named variable;
  // afterwards it holds the real path. On failure the function returns an empty path, which the
  // destructor checks for.
  std::string pattern = (std::filesystem::temp_directory_path() / "morvelt-menu-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace

// Everything the application runs on, in one object. Members are initialised in the order of their
// declaration and destroyed in reverse, so app, declared last, goes before the facilities it was
// given. Keep it last when adding members.
struct StatusMenuScene::Parts {
  Parts(ScreenLanguage language, Trouble trouble)
      : clock(1'000'000'000, ScreenFixtures::now()),
        folder(scratchFolder()),
        settings(std::make_shared<app::InMemorySettings>()),
        history(std::make_shared<app::InMemoryClipboardHistory>()) {
    // Falls back to the identifier itself when the fixtures have no name for it.
    const auto name = [&](const char* id) { return ScreenFixtures::name(id, language).value_or(id); };
    front.activate(RunningApplication{std::string("org.gnome.Notes"), 4242, name("org.gnome.Notes")});
    std::vector<layout::InstalledLayout> layouts;
    // The loop variable is a copy on purpose: the elements of an initializer list are const, so
    // moving from a reference to them would not move anything.
    for (auto layout : {installed("us", layout::InputSourceID::us, "English (US)"),
                        installed("ua(winkeys)", layout::InputSourceID::ukrainianModern, "Ukrainian (Windows)"),
                        installed("ru", layout::InputSourceID::russianPC, "Russian")}) {
      if (layout) layouts.push_back(std::move(*layout));
    }
    layoutSource = std::make_shared<xkb::InMemoryLayoutSource>(std::move(layouts),
                                                               std::string(layout::InputSourceID::us));
    // A profile that went through the first run.
    settings->set("true", app::Settings::Key::onboarding);

    // The sample history, its times and the last copy as the service words them.
    for (auto row = ScreenFixtures::clips(language); !row.empty(); row.pop_back()) history->add(row.back());
    const std::string locale = rawValue(language);
    history->ageText = [locale](const clip::ClipItemRow& item, std::int64_t nowMS) {
      return app::ClipboardService::rowTime(item, nowMS, locale, OffscreenStage::timeZone);
    };
    // The fixtures list the newest item first, so the last copy reported here is the same item
    // that tops the history.
    const auto newest = ScreenFixtures::clips(language).front();
    // The status line is worded by the real service from an event: either a copy that was not
    // read, or the capture of the newest sample with its own identifier, kind and size.
    history->event =
        trouble == Trouble::accessibilityOffAndCopyTooLarge
            ? app::ClipboardService::statusText(clip::ClipCoreEvent::notRead(true))
            : app::ClipboardService::statusText(clip::ClipCoreEvent::captured(newest.id, newest.kind, newest.byteSize));
    // Set before the application starts, so it finds accessibility off from the beginning.
    if (trouble == Trouble::accessibilityOffAndCopyTooLarge) accessibility.current = AccessibilityStatus::State::off;
    if (trouble == Trouble::keyringLocked) {
      // A login that left the keyring locked, its prompt dismissed: the history and the rules wait.
      keychain.failReads(keystatus::userCanceled);
      // The text comes from the real failure description, so the menu shows the same words as a
      // real locked keyring.
      history->startAs = app::ClipboardHistory::State::failed(clip::DatabaseKey::Failure::keyringIsLocked().describe());
      history->trouble = app::ClipboardHistory::KeyTrouble::locked;
    }

    // The lambda holds its own shared pointer to the history filled above, so the application gets
    // that very object and not a new one.
    services.clipboard = [h = history](app::AppDelegate&) { return h; };
    services.spellLexicon = [] { return std::make_shared<const layout::EmptyLexicon>(); };
    std::vector<app::InstalledApplication> apps;
    for (const auto& sample : ScreenFixtures::apps()) {
      apps.push_back({sample.bundleID, name(sample.bundleID.c_str()), sample.bundleID});
    }
    // Added only for the trouble in which the scene later reports "chromium" as having shown no
    // text; the sample applications don't include it.
    if (trouble == Trouble::accessibilityOffAndCopyTooLarge) apps.push_back({"chromium", "Chromium", "chromium"});
    applications = std::make_shared<app::InMemoryApplications>(std::move(apps));
  }

  linux_qt::QtMainLoop loop;
  InMemoryClock clock;
  InMemoryFrontApplication front;
  InMemorySecureInput secure;
  InMemoryInputPermissions permissions;
  InMemoryWakeNotices wake;
  InMemoryAccessibilityStatus accessibility;
  std::shared_ptr<xkb::InMemoryLayoutSource> layoutSource;
  clip::InMemoryKeychain keychain;
  InertLoginItem login;
  std::filesystem::path folder;
  std::shared_ptr<app::InMemorySettings> settings;
  app::InMemoryAppViews views;
  std::shared_ptr<app::InMemoryClipboardHistory> history;
  app::ServiceFactories services;
  std::shared_ptr<app::InMemoryApplications> applications;
  std::shared_ptr<app::AppDelegate> app;
};

StatusMenuScene::StatusMenuScene(ScreenLanguage language, Trouble trouble)
    : parts_(std::make_unique<Parts>(language, trouble)) {
  // The pictured application's events are nobody's: nothing of them reaches the log (a console
  // mode writes nothing to standard error either).
  for (const auto channel : {app::DiagnosticLog::Channel::correction, app::DiagnosticLog::Channel::clipboard}) {
    // No level at all turns the channel off. This setting is shared by the whole process, so the
    // destructor has to reload the configuration.
    app::DiagnosticLog::setLeastLevel(channel, std::nullopt);
  }
  auto& p = *parts_;
  app::AppEnvironment environment{
      .mainLoop = p.loop,
      .clock = p.clock,
      .front = p.front,
      .secureInput = p.secure,
      .permissions = p.permissions,
      .wake = p.wake,
      .layoutSource = p.layoutSource,
      .layoutNotifications = std::make_shared<InMemoryNotificationCenter>(),
      .keychain = p.keychain,
      .loginItems = p.login,
      .settings = p.settings,
      .views = p.views,
      .folders = {.data = paths::dataDirectory(), .userData = p.folder / "data", .keychainLock = p.folder / "key.lock"},
      .updates = nullptr,
      .exitMainLoop = [] {},
      .services = p.services,
      .bundleID = std::string(app::MVT::bundleID),
      .corrections = {.accessibilityStatus = &p.accessibility},
      .applications = p.applications,
  };
  // Parts must be complete here: the environment takes references, pointers and shared objects
  // from it.
  p.app = app::AppDelegate::make(std::move(environment), app::ProcessValues{"Zyn", nullptr});
  p.app->applicationDidFinishLaunching();
  // Measured on the real steady clock, because the application's own clock is an in-memory one
  // holding the sample time.
  const auto deadline = std::chrono::steady_clock::now() + kReadyWithin;
  while (!p.app->engineSettled() && std::chrono::steady_clock::now() < deadline) {
    // Handles waiting events for up to 50 ms per turn, so that work posted to this thread gets
    // done; the short sleep below keeps the wait from spinning while other threads work.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Asked again, as the loop also ends at the deadline. A late engine leaves ready_ false, but the
  // menu is still built.
  ready_ = p.app->engineSettled();
  // The sample never-correct rules and what was learned from undos.
  p.app->exceptions()->reload(ScreenFixtures::exceptions());
  // With trouble to tell, Chromium showed no text for a word typed in it too.
  if (trouble == Trouble::accessibilityOffAndCopyTooLarge) p.app->caretNotices().elementSeen("chromium", false);
  // Needed after the rules and the notice above, or rows() could still show the menu from before
  // them.
  p.app->refreshMenu();
}

StatusMenuScene::~StatusMenuScene() {
  // Termination comes first, then the release of the object, then the removal of the folder, so
  // the application is finished with its files before they disappear.
  if (parts_->app) parts_->app->applicationWillTerminate();
  parts_->app.reset();
  std::error_code ignored;
  // The path is empty when no folder could be made. The error code overload doesn't throw on file
  // system errors, which a destructor must not let out.
  if (!parts_->folder.empty()) std::filesystem::remove_all(parts_->folder, ignored);
  app::DiagnosticLog::reloadConfiguration();
}

// A reference into the scene's own view object: it is valid only while the scene lives, and a
// later refresh changes what it shows.
const std::vector<app::MenuRow>& StatusMenuScene::rows() const { return parts_->views.status.menu; }

}  // namespace morvelt::ui
