// The application object with the real tray on a headless desktop, over in-memory desktop
// facilities that show every section of the status menu: "Text Editor" in front, the
// accessibility bus missing, never-correct rules and learned penalties, and a clipboard
// history of five items (with `--queue`, an open paste queue of three). For the desktop tests:
// prints "docked <x> <y> <w> <h>" whenever the icon's place changes; whenever the menu opens,
// "menu <x> <y> <w> <h>", then "row <x> <y> <w> <h> <title>" for each row and "excluded <0|1>"
// (whether the tap reads the front application as excluded), in top-left screen coordinates.

// The application core first: Qt defines words the core uses as names.
#include "ClipCore/Keychain.h"
#include "LayoutCore/LexiconOracle.h"
#include "LayoutXkb/InMemoryLayoutSource.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "LayoutXkb/XkbLayoutName.h"
#include "MorveltApp/Core/AppRules/InMemoryApplications.h"
#include "MorveltApp/Core/Login/InMemoryLoginItem.h"
#include "MorveltApp/Core/Settings/InMemorySettings.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/Shell/InMemoryClipboardHistory.h"
#include "Platform/Base/InMemoryNotificationCenter.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Session/InMemoryFrontApplication.h"
#include "Platform/Session/InMemoryInputPermissions.h"
#include "Platform/Session/InMemorySecureInput.h"
#include "Platform/Session/InMemoryWakeNotices.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "MorveltApp/Ui/Shell/QtViews.h"
#include "Platform/Linux/Qt/QtMainLoop.h"
#include "TrayDockReport.h"

namespace {

using namespace morvelt;

// Flushes each line because stdout into a pipe is block-buffered: a reader waiting for "ready" or
// "menu" would otherwise get nothing until the buffer filled.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string rect(const QRect& r) {
  return std::to_string(r.x()) + " " + std::to_string(r.y()) + " " + std::to_string(r.width()) + " " +
         std::to_string(r.height());
}

// Both the parsed name and the decoded table are dereferenced at once, so xkbName must be one that
// parses and decodes.
layout::InstalledLayout installed(const char* xkbName, const char* sourceID) {
  auto table = xkb::decodeLayout(*xkb::XkbLayoutName::parse(xkbName), std::string(sourceID));
  return xkb::InMemoryLayoutSource::installed(*table);
}

// Dates the row back from the current wall clock: 95 minutes become 5,700,000 ms. byteSize counts
// UTF-8 bytes, not letters, so a Cyrillic letter adds two.
clip::ClipItemRow item(const std::string& id, const std::string& text, int minutesAgo) {
  clip::ClipItemRow row;
  row.id = id;
  row.previewText = text;
  row.searchText = text;
  row.byteSize = static_cast<std::int64_t>(text.size());
  row.updatedAt = SystemClock::shared().wallMilliseconds() - minutesAgo * 60'000LL;
  return row;
}

}  // namespace

// Builds the in-memory facilities, hands them to the application object, then lets three things
// run from the event loop: a poll that fills in rules once the engine settles, a report each time
// the menu opens, and the docking report.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // A tray program often has no window open; with Qt's default, closing the last one would end the
  // event loop.
  QApplication::setQuitOnLastWindowClosed(false);
  const bool queue = argc > 1 && std::string(argv[1]) == "--queue";

  testing::TempFolder folder{"morvelt-menu-fixture-"};
  linux_qt::QtMainLoop loop;
  InMemoryFrontApplication front;
  // The same identifier returns in the installed applications and in the rules below; that list is
  // what pairs it with the name "Text Editor".
  front.activate(RunningApplication{std::string("org.gnome.TextEditor"), 4242, "Gnome-text-editor"});
  InMemorySecureInput secure;
  InMemoryInputPermissions permissions;
  permissions.accessibility = false;
  InMemoryWakeNotices wake;
  auto layouts = std::make_shared<xkb::InMemoryLayoutSource>(
      std::vector<layout::InstalledLayout>{installed("us", "com.apple.keylayout.US"),
                                           installed("ua(winkeys)", "com.apple.keylayout.Ukrainian-PC"),
                                           installed("ru", "com.apple.keylayout.RussianWin")},
      std::string("com.apple.keylayout.US"));
  clip::InMemoryKeychain keychain;
  app::InMemoryLoginItem login;
  auto settings = std::make_shared<app::InMemorySettings>();
  // Marks the first run as already answered, so its window does not come up beside the menu.
  settings->set("true", app::Settings::Key::onboarding);
  ui::QtViews views;

  auto history = std::make_shared<app::InMemoryClipboardHistory>();
  history->add(item("i1", "Meeting moved to Thursday, 10:30, room 4", 95));
  history->add(item("i2", "https://example.org/reports/2024/quarterly-summary-with-a-very-long-name.pdf", 42));
  history->add(item("i3", "Привіт! Надсилаю звіт за квартал, перегляньте, будь ласка, до п’ятниці.", 17));
  history->add(item("i4", "git rebase --interactive origin/main", 3));
  clip::ClipItemRow image;
  image.id = "i5";
  image.kind = clip::ClipKind::image;
  // The menu tests look for this size as "image 48 KB".
  image.byteSize = 48'213;
  image.updatedAt = SystemClock::shared().wallMilliseconds();
  history->add(image);
  // The service's own texts, as it gives them in the language of the messages.
  const char* language = std::getenv("LANGUAGE");
  // Matches only at the start: "uk", "uk_UA" and "uk:en" select Ukrainian, "en:uk" does not.
  const bool ukrainian = language != nullptr && std::string(language).rfind("uk", 0) == 0;
  history->event = ukrainian ? "скопійовано з Text Editor" : "copied from Text Editor";
  // Whole minutes, rounded down: 59,999 ms still reads "now" and 17 and a half minutes read "17
  // min". The flag is captured by value, so the function does not depend on the local variable.
  history->ageText = [ukrainian](const clip::ClipItemRow& row, std::int64_t now) {
    const auto minutes = (now - row.updatedAt) / 60'000;
    if (minutes <= 0) return std::string(ukrainian ? "щойно" : "now");
    return std::to_string(minutes) + (ukrainian ? " хв" : " min");
  };

  app::ServiceFactories services;
  // Hands out the history filled above instead of a new one, so the ids i1 to i5 are those the
  // menu and the queue work with.
  services.clipboard = [history](app::AppDelegate&) { return history; };
  services.spellLexicon = [] { return std::make_shared<const layout::EmptyLexicon>(); };

  // Designated initializers have to follow the order in which the members are declared. The
  // facilities are locals declared before the application object, so they are destroyed after it.
  app::AppEnvironment environment{
      .mainLoop = loop,
      .clock = SystemClock::shared(),
      .front = front,
      .secureInput = secure,
      .permissions = permissions,
      .wake = wake,
      .layoutSource = layouts,
      .layoutNotifications = std::make_shared<InMemoryNotificationCenter>(),
      .keychain = keychain,
      .loginItems = login,
      .settings = settings,
      .views = views,
      .folders = {.data = std::filesystem::path(MORVELT_SOURCE_DIR) / "resources",
                  .userData = folder.path() / "data",
                  .keychainLock = folder.path() / "key.lock"},
      .updates = nullptr,
      .exitMainLoop = [] { QApplication::quit(); },
      .services = services,
      .bundleID = std::string(app::MVT::bundleID),
      .corrections = {},
      .applications = std::make_shared<app::InMemoryApplications>(
          std::vector<app::InstalledApplication>{{"org.gnome.TextEditor", "Text Editor", "org.gnome.TextEditor"}}),
  };
  auto app = app::AppDelegate::make(std::move(environment), app::ProcessValues{"Zyn", nullptr});
  app->applicationDidFinishLaunching();

  // Rules and penalties once the engine has loaded them (none are stored).
  QTimer settled;
  // Polls every 50 ms and does nothing until the engine has settled. Stopping the timer before the
  // rest makes the rules, the queue and "ready" happen once.
  QObject::connect(&settled, &QTimer::timeout, [&] {
    if (!app->engineSettled()) return;
    settled.stop();
    std::vector<layout::ExceptionRow> rows;
    // Three skips without an application and one for Text Editor make four, the number the menu
    // tests expect in "Exceptions (4)"; the bias row comes on top of them.
    for (const char* word : {"ghbdsn", "ckjdj", "vjhdtkn"}) {
      rows.push_back(layout::ExceptionRow::hardSkip(layout::ExceptionKey{std::nullopt, word}, "", word, 1));
    }
    rows.push_back(
        layout::ExceptionRow::hardSkip(layout::ExceptionKey{std::nullopt, "nfr"}, "org.gnome.TextEditor", "nfr", 2));
    rows.push_back(
        layout::ExceptionRow::makeBias(layout::ExceptionKey{std::nullopt, "yt"}, "org.gnome.TextEditor", 0.4, 2, 0));
    app->exceptions()->reload(rows);
    // The ids must be those of history items. Queued in this order, i2 is the first to be pasted,
    // then i3 and i4.
    if (queue) app->startQueue({"i2", "i3", "i4"});
    // Rebuilds the menu before "ready" is printed, so a reader that waits for that line opens a
    // menu built after the rules were loaded.
    app->refreshMenu();
    say("ready");
  });
  settled.start(50);

  auto& tray = views.tray();
  QObject::connect(&tray.menu(), &QMenu::aboutToShow, [&] {
    // aboutToShow is emitted before the menu is on screen, when its geometry may not be final; the
    // delay lets it be placed before the boxes are read.
    QTimer::singleShot(150, [&] {
      QMenu& menu = tray.menu();
      say("menu " + rect(menu.geometry()));
      for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        // actionGeometry is relative to the menu: a row at (4, 30) in a menu at (100, 200) is
        // reported at (104, 230), where a test can click.
        const QRect row = menu.actionGeometry(action).translated(menu.geometry().topLeft());
        // Qt keeps a shortcut text after a tab in the action's text; only the part before it is
        // the title. Without a tab the whole text is the first piece.
        say("row " + rect(row) + " " + action->text().split(QLatin1Char('\t')).front().toStdString());
      }
      // Has to stay the last line of a report: the test reads rows until it meets "excluded".
      say(std::string("excluded ") +
          (app->frontmostSlot()->state().policy.contains(keytap::AppPolicyBits::excluded) ? "1" : "0"));
    });
  });
  // Shown only after the menu handler is connected, so even the first opening is reported.
  tray.show();
  QTimer docking;
  morvelt::ui::reportDocking(docking, tray, say);
  // Blocks until the environment's exitMainLoop, or anything else, quits the application. The
  // delegate is then told to terminate while the facilities it was given still exist.
  const int status = QApplication::exec();
  app->applicationWillTerminate();
  return status;
}
