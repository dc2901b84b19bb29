/*
 * Starts a chosen application on a test desktop, waits until its text field is ready for keys, and
 * then reads, empties and closes it through one interface. start() writes the profile, page or
 * document the application needs, launches it, attaches a reader that reports the field as
 * "plain", and then settles which window is its own. The other methods work through that reader,
 * while the process record serves to end the application. For the Qt test window the reader is the
 * application itself; for the others it is a separate watcher process, so the two are ended
 * separately. close() clears both, and the destructor calls it, so a start that fails halfway also
 * cleans up.
 */
#include "support/TypingTarget.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>

#include "support/Eventually.h"
#include "support/TypingTrial.h"

namespace morvelt::testing {
namespace {

using std::chrono::milliseconds;

// A profile that starts Firefox straight into the page: no first-run or what's-new pages, no
// default-browser question, no updates, telemetry or studies, no session to restore.
constexpr const char* firefoxPreferences = R"(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.startup.firstrunSkipsHomepage", true);
user_pref("startup.homepage_welcome_url", "");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("startup.homepage_override_url", "");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.newtabpage.enabled", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("browser.sessionstore.max_resumed_crashes", -1);
user_pref("toolkit.startup.max_resumed_crashes", -1);
user_pref("app.update.auto", false);
user_pref("app.update.enabled", false);
user_pref("app.update.checkInstallTime", false);
user_pref("app.normandy.enabled", false);
user_pref("app.shield.optoutstudies.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("toolkit.telemetry.unified", false);
user_pref("toolkit.telemetry.archive.enabled", false);
user_pref("browser.ping-centre.telemetry", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("browser.region.network.url", "");
user_pref("browser.search.geoip.url", "");
user_pref("media.gmp-manager.url", "");
user_pref("extensions.pocket.enabled", false);
user_pref("signon.rememberSignons", false);
)";

// LibreOffice's settings of a new profile: no tip of the day over the document at its first start.
constexpr const char* libreOfficeSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

// The textarea's id is what start() hands the watcher as "id=field", so the two must change
// together. autofocus puts the caret in the field on load, without a key or a click.
constexpr const char* typingPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Morvelt typing page</title></head>
<body><textarea id="field" autofocus rows="12" cols="70"></textarea></body></html>
)";

// The same field for a browser that is read without its accessibility (TitleTextWatch.py): the
// page writes its field into its title, and empties it when the bar along its bottom is clicked
// (a key would reach it only from the last master keyboard, which may be the typing robot's).
constexpr const char* titledTypingPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>MVT</title></head>
<body><textarea id="field" autofocus rows="12" cols="70"></textarea>
<button id="empty" style="position:fixed;left:0;right:0;bottom:0;height:40px">empty</button>
<script>
const field = document.getElementById('field');
document.getElementById('empty').addEventListener('mousedown', (event) => {
  event.preventDefault();
  field.value = '';
  field.focus();
  show();
});
let keys = 0;
function show() {
  document.title = 'MVT ' + (document.activeElement === field ? 'F' : 'B') + (document.hasFocus() ? 'W' : 'w') +
                   keys + ' [' + encodeURIComponent(field.value) + ']';
}
field.addEventListener('input', show);
field.addEventListener('focus', show);
field.addEventListener('blur', show);
window.addEventListener('focus', show);
window.addEventListener('blur', show);
window.addEventListener('keydown', () => { keys++; show(); }, true);
setInterval(show, 250);
show();
</script></body></html>
)";

// The window the window manager names active and its process, or nothing.
std::optional<std::pair<std::string, pid_t>> activeWindowAndPid(const TestDesktop& desktop) {
  // The window can close between the two xdotool calls. The second then fails or prints nothing,
  // which counts as no active window, and the polling caller asks again.
  const std::string window = desktop.activeWindow();
  if (window.empty()) return std::nullopt;
  const auto run = desktop.xdotool({"getwindowpid", window});
  if (run.exitStatus != 0 || run.output.empty()) return std::nullopt;
  // stol stops at the newline xdotool prints, so "4242\n" gives 4242.
  return std::make_pair(window, static_cast<pid_t>(std::stol(run.output)));
}

}  // namespace

// The names also serve as the prefix of failure messages and, for the two KDE editors, as part of
// the document's file name.
std::string typingApplicationName(TypingApplication application) {
  switch (application) {
    case TypingApplication::testWindow: return "test-window";
    case TypingApplication::mousepad: return "mousepad";
    case TypingApplication::featherpad: return "featherpad";
    case TypingApplication::firefox: return "firefox";
    case TypingApplication::chromium: return "chromium";
    case TypingApplication::chromiumAccessible: return "chromium-a11y";
    case TypingApplication::kwrite: return "kwrite";
    case TypingApplication::kate: return "kate";
    case TypingApplication::geany: return "geany";
    case TypingApplication::gnomeTextEditor: return "gnome-text-editor";
    case TypingApplication::libreofficeWriter: return "libreoffice-writer";
  }
  // Reached only by a value outside the enumerators. With no default in the switch, a compiler can
  // warn when a new enumerator has no name.
  return "test-window";
}

// Searches the list of everyTypingApplication(), so a name outside that list gives nothing, and
// "libreoffice-writer" is one such name.
std::optional<TypingApplication> typingApplicationNamed(const std::string& name) {
  for (const auto application : everyTypingApplication()) {
    if (typingApplicationName(application) == name) return application;
  }
  return std::nullopt;
}

// Kept by hand: a new enumerator is neither listed nor found by typingApplicationNamed() until it
// is added here.
std::vector<TypingApplication> everyTypingApplication() {
  return {TypingApplication::testWindow,     TypingApplication::mousepad, TypingApplication::featherpad,
          TypingApplication::firefox,        TypingApplication::chromium, TypingApplication::chromiumAccessible,
          TypingApplication::kwrite,         TypingApplication::kate,     TypingApplication::geany,
          TypingApplication::gnomeTextEditor};
}

// Works in three stages: launch, wait for the reader to report the field focused, then wait for
// the window. The timeout is given whole to the set-up run and to the reader, and the window wait
// gets what remains of it, so a slow start can take longer than `timeout` in total.
Result<std::unique_ptr<TypingTarget>, std::string> TypingTarget::start(TypingApplication application,
                                                                       TestDesktop& desktop,
                                                                       std::chrono::milliseconds timeout) {
  // The constructor is private, so make_unique could not call it. From here on each early return
  // destroys the target, whose close() ends whatever had been started.
  std::unique_ptr<TypingTarget> target(new TypingTarget());
  target->application_ = application;
  const auto began = std::chrono::steady_clock::now();
  const std::string name = typingApplicationName(application);
  if (application == TypingApplication::testWindow) {
    auto window = TestWindowProcess::start(desktop.environment(), {field}, timeout);
    if (!window) return fail(window.error());
    target->reader_ = std::move(window.value());
    // The pid is copied for pid() and for the window check below. close() leaves this process to
    // the reader and does not end it through the record.
    target->process_.pid = target->reader_->pid();
  } else {
    std::vector<std::string> arguments;
    EnvironmentChanges extra;
    // The default watcher reads over the accessibility bus; the Chromium cases replace it. The pid
    // and field name are appended after the launch, when the pid is known.
    std::vector<std::string> watchArguments = {"/usr/bin/python3", MORVELT_ATSPI_TEXT_WATCH};
    switch (application) {
      case TypingApplication::mousepad:
        arguments = {"mousepad"};
        // Keeps GTK on X11 even where a Wayland session is advertised, since the robot's keys and
        // xdotool reach X windows only.
        extra = {{"GDK_BACKEND", std::string("x11")}};
        break;
      case TypingApplication::featherpad:
        arguments = {"featherpad"};
        extra = {{"QT_QPA_PLATFORM", std::string("xcb")}, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", std::string("1")}};
        break;
      case TypingApplication::firefox: {
        const auto profile = desktop.home() / "firefox-profile";
        std::error_code ec;
        std::filesystem::create_directories(profile, ec);
        // The temporary stream closes at the end of the statement, so the preferences are complete
        // on disk before Firefox starts and reads them.
        std::ofstream(profile / "user.js") << firefoxPreferences;
        const auto page = desktop.home() / "typing-page.html";
        std::ofstream(page) << typingPage;
        // Without its own instance, Firefox could hand the page to one already running and exit,
        // and the pid followed below would own no window.
        arguments = {"firefox-esr", "--no-remote",    "--new-instance",
                     "--profile",   profile.string(), "file://" + page.string()};
        extra = {{"GDK_BACKEND", std::string("x11")},
                 {"MOZ_CRASHREPORTER_DISABLE", std::string("1")},
                 {"MOZ_ENABLE_WAYLAND", std::string("0")}};
        break;
      }
      case TypingApplication::chromium:
      case TypingApplication::chromiumAccessible: {
        const auto page = desktop.home() / "typing-page-titled.html";
        // Both Chromium variants load this page and are read through its title. Forced
        // accessibility changes how the browser runs, not how the field is read.
        std::ofstream(page) << titledTypingPage;
        // No first-run pages, sign-in, updates, translation or background traffic; a profile of
        // its own, without a keyring (a keyring prompt would take the keyboard); as root the
        // sandbox cannot start.
        arguments = {"chromium",
                     "--user-data-dir=" + (desktop.home() / "chromium-profile").string(),
                     "--no-first-run",
                     "--no-default-browser-check",
                     "--disable-background-networking",
                     "--disable-component-update",
                     "--disable-sync",
                     "--disable-gpu",
                     "--password-store=basic",
                     "--disable-features=Translate,MediaRouter",
                     "--disable-session-crashed-bubble"};
        if (::geteuid() == 0) arguments.emplace_back("--no-sandbox");
        if (application == TypingApplication::chromiumAccessible) {
          arguments.emplace_back("--force-renderer-accessibility");
        }
        arguments.push_back("file://" + page.string());
        watchArguments = {"/usr/bin/python3", MORVELT_TITLE_TEXT_WATCH};
        break;
      }
      case TypingApplication::kwrite:
      case TypingApplication::kate: {
        // As installed: the editor closes a bracket or a quote as it is typed.
        const auto document = desktop.home() / (name + "-document.txt");
        // Creates the document, or truncates one left by an earlier start on the same desktop, so
        // that the editor opens on an empty field.
        std::ofstream(document) << "";
        arguments = application == TypingApplication::kate
                        ? std::vector<std::string>{"kate", "--new", document.string()}
                        : std::vector<std::string>{"kwrite", document.string()};
        extra = {{"QT_QPA_PLATFORM", std::string("xcb")}};
        break;
      }
      case TypingApplication::geany: {
        const auto document = desktop.home() / "geany-document.txt";
        std::ofstream(document) << "";
        // A separate instance keeps the document in the launched process, whose pid the watcher
        // and the window check look for.
        arguments = {"geany", "--new-instance", document.string()};
        extra = {{"GDK_BACKEND", std::string("x11")}};
        break;
      }
      case TypingApplication::gnomeTextEditor: {
        const auto document = desktop.home() / "gnome-text-editor-document.txt";
        std::ofstream(document) << "";
        // Standalone keeps the window in this process instead of passing the document to an
        // instance that is already running.
        arguments = {"gnome-text-editor", "--standalone", document.string()};
        extra = {{"GDK_BACKEND", std::string("x11")}};
        break;
      }
      case TypingApplication::libreofficeWriter: {
        const auto profile = desktop.home() / "libreoffice-profile";
        std::error_code ec;
        std::filesystem::create_directories(profile / "user", ec);
        // Written before the set-up run, so that the first start already finds these settings in
        // its profile.
        std::ofstream(profile / "user" / "registrymodifications.xcu") << libreOfficeSettings;
        const std::string program = "/usr/lib/libreoffice/program/soffice.bin";
        const std::string installation = "-env:UserInstallation=file://" + profile.string();
        extra = {{"SAL_USE_VCLPLUGIN", std::string("gtk3")}, {"GDK_BACKEND", std::string("x11")}};
        // A new profile is set up at the first start, which may end for the start after it (its
        // launcher script starts it again, as another process): set up without a window first,
        // so that the process started next is the one whose window and paragraph are followed.
        EnvironmentChanges setUp = desktop.environment();
        // runProgram gets one complete list of changes, so the desktop's own and the toolkit's are
        // joined here; desktop.launch takes the extra ones separately.
        setUp.insert(setUp.end(), extra.begin(), extra.end());
        const auto run = runProgram(program, {"--headless", "--terminate_after_init", "--norestore", installation},
                                    setUp, timeout);
        if (run.exitStatus != 0)
          return fail(name + ": its profile was not set up: " + run.output + run.errors + run.failure);
        arguments = {program, "--writer", "--norestore", installation};
        break;
      }
      // Handled before the switch; listed so that the switch names each enumerator.
      case TypingApplication::testWindow: break;
    }
    auto launched = desktop.launch(arguments, extra);
    if (!launched) return fail(name + ": " + launched.error());
    target->process_ = launched.value();
    // The order matters, as the watcher takes these by position: script, pid, field name, then for
    // Firefox the id, as in "4242 plain id=field".
    watchArguments.push_back(std::to_string(target->process_.pid));
    watchArguments.emplace_back(field);
    // Firefox's page is one field among the browser's own (the address bar): the page's id.
    if (application == TypingApplication::firefox) watchArguments.emplace_back("id=field");
    SpawnOptions watch;
    watch.arguments = watchArguments;
    // The watcher runs in the desktop's environment, so that it looks at the same display and
    // session bus as the application.
    watch.environment = environmentWith(desktop.environment());
    auto reader = TestWindowProcess::watch(std::move(watch), {field}, timeout);
    if (!reader) {
      // The application is already running here though nothing can read it, so it is ended before
      // the failure is reported.
      terminate(target->process_);
      return fail(name + "'s field was not found focused over the accessibility bus: " + reader.error());
    }
    target->reader_ = std::move(reader.value());
  }
  // The window manager names its window active and gave it the focus (it may still be on the way
  // there).
  const auto left = timeout - std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - began);
  // A focused field is not enough: keys go to the window X has focused, so both the window manager
  // and X must agree on this process's window.
  if (desktop.windowManager() != WindowManagerKind::none) {
    const bool named = eventually(
        [&] {
          const auto active = activeWindowAndPid(desktop);
          // Another application's window may still be active while this one is being mapped; its
          // pid differs, and the poll goes on.
          if (!active || active->second != target->process_.pid) return false;
          target->window_ = active->first;
          // And the core keyboard's focus is in it: X may have given it a closed window's id,
          // which _NET_ACTIVE_WINDOW still names before the window manager took the new window.
          const auto focus = desktop.xdotool({"getwindowfocus"});
          // Compared as text, which works because xdotool prints window ids in decimal and
          // activeWindow() is used in the same form. Only the first line counts, without its
          // newline.
          return focus.output.substr(0, focus.output.find('\n')) == target->window_;
        },
        std::max(left, milliseconds(1000)));
    if (!named) {
      return fail(name + "'s window never became the active window (active: " + desktop.activeWindow() + ")");
    }
  } else {
    const auto found = desktop.xdotool({"search", "--onlyvisible", "--pid", std::to_string(target->process_.pid)});
    // Without a window manager there is no active window to ask for, so the first visible match is
    // taken: "123\n456\n" gives "123". No match leaves the window name empty, and the start still
    // succeeds.
    target->window_ = found.output.substr(0, found.output.find('\n'));
  }
  // Counted from the top of start(), so it includes writing profiles, LibreOffice's set-up run and
  // the wait for the window.
  target->startTime_ = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - began);
  return target;
}

TypingTarget::~TypingTarget() { close(); }

// Polls first, so that the answer includes reports that have arrived since the last call. After
// close() there is no reader, and the text is empty.
std::string TypingTarget::text() {
  if (!reader_) return {};
  reader_->poll();
  return reader_->text(field);
}

bool TypingTarget::waitForText(const std::string& text, std::chrono::milliseconds timeout) {
  return reader_ && reader_->waitForText(field, text, timeout);
}

bool TypingTarget::waitForFocus(std::chrono::milliseconds timeout) {
  return reader_ && reader_->waitForFocus(field, timeout);
}

// A null robot skips the keys. `timeout` bounds only the waits made here, not the robot's attempt,
// which comes on top of it.
bool TypingTarget::empty(TypingRobot* robot, std::chrono::milliseconds timeout) {
  if (!reader_) return false;
  if (robot != nullptr && emptyField(*robot, *reader_, field)) return true;
  // Must come before the signal: for the test window the reader's pid is the application's own,
  // and a process without a handler for SIGUSR1 is ended by it.
  if (application_ == TypingApplication::testWindow) return reader_->waitForText(field, "", timeout);
  ::kill(reader_->pid(), SIGUSR1);
  // The signal only asks for the field to be emptied; success is judged by the text the reader
  // then reports.
  return reader_->waitForText(field, "", timeout);
}

bool TypingTarget::close() {
  bool gone = true;
  // A record with no pid, as after a failed launch or an earlier close(), is passed over, and so
  // is an application that has already exited; both count as gone.
  if (application_ != TypingApplication::testWindow && process_.pid > 0 && isRunning(process_)) {
    gone = terminate(process_, milliseconds(5000));
  }
  // The application goes first and its watcher after it. For the test window, this reset is what
  // lets go of the application itself.
  reader_.reset();
  // Cleared so that the destructor's close() after an explicit one finds nothing to end and cannot
  // signal a pid the system has since reused.
  process_ = {};
  return gone;
}

}  // namespace morvelt::testing
