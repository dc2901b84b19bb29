/*
 * Starts Firefox or FeatherPad on a test desktop and reads its focused field back over the
 * accessibility bus. Starting prepares the program's files where it needs them, launches it, then
 * polls the same read that tests use later until it gives an empty string. That read finds the
 * program by the process id kept from the launch, so it depends on both the stored record and the
 * bus connection made while waiting. Accessibility has to be switched on first, or the wait may
 * find no field.
 */
#include "support/ThirdPartyEditor.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "Platform/Base/SystemClock.h"
#include "Platform/Linux/Atspi/AtspiBus.h"
#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"
#include "Platform/Linux/Atspi/AtspiText.h"
#include "support/Eventually.h"

namespace morvelt::testing {
namespace {

// A first start that asks nothing, updates nothing and opens only the page.
constexpr const char* kFirefoxPreferences = R"(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("startup.homepage_welcome_url", "");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.auto", false);
user_pref("app.update.enabled", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("extensions.update.enabled", false);
user_pref("browser.translations.automaticallyPopup", false);
)";

// The autofocus attribute puts the focus in the text area without a click, which the wait in
// `start` relies on.
constexpr const char* kPage =
    "<!doctype html><meta charset=utf-8><title>morvelt field</title>"
    "<textarea autofocus style=\"width: 90%; height: 12em\"></textarea>";

}  // namespace

std::optional<std::string> switchOnAccessibility(const TestDesktop& desktop) {
  const auto run = runProgram(
      "/usr/bin/gdbus",
      {"call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
       "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"},
      desktop.environment(), std::chrono::seconds(10));
  if (run.exitStatus != 0) return "gdbus: " + run.output + run.errors + run.failure;
  return std::nullopt;
}

Result<std::unique_ptr<ThirdPartyEditor>, std::string> ThirdPartyEditor::start(TestDesktop& desktop, Kind kind,
                                                                               std::chrono::milliseconds timeout) {
  // Owned from here on, so every early return below also runs the destructor.
  std::unique_ptr<ThirdPartyEditor> editor(new ThirdPartyEditor());
  std::vector<std::string> arguments;
  EnvironmentChanges extra;
  if (kind == Kind::firefox) {
    const auto profile = desktop.home() / "firefox-profile";
    std::filesystem::create_directories(profile);
    // The temporary stream closes at the end of the statement, so the file is written out before
    // the launch.
    std::ofstream(profile / "user.js") << kFirefoxPreferences;
    const auto page = desktop.home() / "field.html";
    std::ofstream(page) << kPage;
    arguments = {"/usr/bin/firefox-esr",   "--no-remote", "--new-instance", "--profile", profile.string(),
                 "file://" + page.string()};
    extra = {{"MOZ_CRASHREPORTER_DISABLE", std::string("1")}};
  } else {
    arguments = {"/usr/bin/featherpad"};
  }
  auto record = desktop.launch(arguments, extra);
  if (!record) return fail(record.error());
  // Kept before the wait: `text` looks for this pid, and after a timeout the destructor ends the
  // program by it.
  editor->record_ = record.value();
  if (!eventually(
          [&] {
            if (!editor->bus_) editor->bus_ = atspi::AtspiBus::connect(1000);
            // A missing field gives nullopt, which differs from an empty string, so only a field
            // that was really read ends the wait.
            return editor->text() == std::string();
          },
          timeout)) {
    return fail(arguments[0] + " showed no focused empty field on the accessibility bus");
  }
  return editor;
}

ThirdPartyEditor::~ThirdPartyEditor() {
  // After a failed launch `record_` was never filled in, so there is nothing to end.
  if (record_.pid > 0) terminate(record_);
}

std::optional<std::string> ThirdPartyEditor::text() const {
  if (!bus_) return std::nullopt;
  // Three seconds from now, shared by the focus search and the text read below.
  const std::uint64_t deadline = SystemClock::shared().uptimeNanoseconds() + 3'000'000'000ULL;
  auto applications = bus_->applications(1000);
  if (!applications) return std::nullopt;
  for (const auto& application : applications.value()) {
    auto pid = bus_->pid(application.bus, 1000);
    if (!pid || pid.value() != record_.pid) continue;
    auto focused = atspi::findFocused(*bus_, application, deadline);
    // The first application with the right pid decides: without a focused field there, the rest
    // are not tried.
    if (!focused || !focused.value()) return std::nullopt;
    // From offset 0 to -1, which stands for the end of the text.
    auto text = atspi::AtspiText::text(*bus_, *focused.value(), 0, -1, deadline);
    if (!text) return std::nullopt;
    return text.value();
  }
  return std::nullopt;
}

bool ThirdPartyEditor::waitForText(const std::string& expected, std::chrono::milliseconds timeout) const {
  return eventually([&] { return text() == expected; }, timeout);
}

}  // namespace morvelt::testing
