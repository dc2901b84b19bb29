#include "MorveltApp/Ui/Shell/QtApplication.h"
#include "MorveltApp/Ui/Common/ProgramStyle.h"
#include "MorveltApp/Ui/Shell/QtMessageLog.h"

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "MorveltApp/Core/About/AboutInfo.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Menu/MenuRow.h"
#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Core/Updates/UpdateCoordinator.h"
#include "MorveltApp/Ui/Common/AppIcons.h"
#include "MorveltApp/Ui/Shell/QtViews.h"
#include "MorveltApp/Ui/Shell/SingleInstance.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/TerminationLatch.h"
#include "Platform/Base/UserEnvironment.h"
#include "Platform/Linux/Desktop/LinuxWakeNotices.h"
#include "Platform/Linux/Qt/QtMainLoop.h"
#include "Platform/Linux/Qt/TerminationSignals.h"

namespace morvelt::ui {
namespace {

using app::DiagnosticLog;
using app::LogField;
using app::LogLine;

void say(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// The tray's own menu while no application core drives it.
std::vector<app::MenuRow> standaloneRows(QtViews& views, app::UpdateCoordinator& updates,
                                         const std::function<void()>& quit) {
  std::vector<app::MenuRow> rows;
  rows.push_back(app::MenuRow::info(app::AboutInfo::versionLine()));
  rows.push_back(app::MenuRow::separator());
  rows.push_back(updates.menuRow());
  rows.push_back(
      app::MenuRow::item(l10n::localized(app::textDomain, "About Morvelt"), [&views] { views.showAbout(); }));
  rows.push_back(app::MenuRow::separator());
  rows.push_back(app::MenuRow::item(l10n::localized(app::textDomain, "Quit"), quit));
  return rows;
}

void logSignal(int number) {
  const LogField name = number == SIGTERM  ? LogField::word("name", "SIGTERM")
                        : number == SIGHUP ? LogField::word("name", "SIGHUP")
                                           : LogField::word("name", "SIGINT");
  DiagnosticLog::write(LogLine("app.signal", {name}), DiagnosticLog::Channel::correction);
}

// Whether a termination signal came before the program added anything to the display: it then
// ends at once (each signal logged), with nothing to take away.
bool signalledBeforeStart() {
  const auto pending = TerminationLatch::take();
  for (const int number : pending) logSignal(number);
  return !pending.empty();
}

}  // namespace

int QtApplication::run(const app::ProcessValues& values, ApplicationHooks hooks) {
  // The program speaks X11; under Wayland it runs through XWayland.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
      say(l10n::localized(app::textDomain, "Morvelt needs an X11 display: DISPLAY is not set."));
      return EXIT_FAILURE;
    }
    UserEnvironment::setForThisProcess("QT_QPA_PLATFORM", "xcb");
  }
  // Qt's accessibility bridge asks the accessibility bus launcher whether the session's
  // accessibility is on, with blocking calls on this thread (25 s each) whenever the launcher
  // owns its name on the session bus: a launcher that is slow to answer, or never does, held the
  // tray, the menu and every window. Told that it is on, the bridge asks nothing and joins the
  // accessibility bus without waiting, so the program's windows are there whenever the bus runs.
  // A user's own setting (or accessibility switched off for Qt) stands. Both variables are the
  // program's alone: the programs it starts (the web browser) get the user's environment.
  if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") && qgetenv("QT_ACCESSIBILITY") != "0") {
    UserEnvironment::setForThisProcess("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  }
  if (signalledBeforeStart()) return EXIT_SUCCESS;
  static int argc = 1;
  static char programName[] = "morvelt";
  static char* argv[] = {programName, nullptr};
  // Qt's messages may quote a user's text: they go to the log by their shape only.
  QtMessageLog::install();
  QApplication application(argc, argv);
  ProgramStyle::install();
  QApplication::setApplicationName(QStringLiteral("Morvelt"));
  QApplication::setApplicationVersion(QString::fromUtf8(app::AboutInfo::appVersion().data(),
                                                        static_cast<qsizetype>(app::AboutInfo::appVersion().size())));
  QApplication::setDesktopFileName(QString::fromLatin1(AppIcons::applicationID));
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(AppIcons::applicationIcon());

  std::unique_ptr<QtViews> views;
  std::function<void()> reopen = [&] {
    DiagnosticLog::write(LogLine("app.reopened"), DiagnosticLog::Channel::correction);
    if (hooks.reopen) hooks.reopen();
    else if (views) views->showAbout();
  };
  const auto instance = SingleInstance::claim(SingleInstance::defaultFolder(), reopen);
  if (instance->role() == SingleInstance::Role::secondary) {
    DiagnosticLog::write(LogLine("app.secondInstance", {LogField("told", instance->told())}),
                         DiagnosticLog::Channel::correction);
    return EXIT_SUCCESS;
  }
  if (instance->role() == SingleInstance::Role::failed) {
    DiagnosticLog::write(LogLine("app.singleInstanceUnavailable"), DiagnosticLog::Channel::correction,
                         DiagnosticLog::Level::error);
  }

  linux_qt::QtMainLoop mainLoop;
  views = std::make_unique<QtViews>();
  linux_desktop::LinuxWakeNotices wakeNotices(mainLoop);

  bool terminated = false;
  const auto terminate = [&] {
    if (terminated) return;
    terminated = true;
    if (hooks.willTerminate) hooks.willTerminate();
  };
  bool quitting = false;
  const std::function<void()> quit = [&] {
    if (quitting) return;
    quitting = true;
    // From the loop, after the menu or the signal's notifier has returned.
    mainLoop.post([&] {
      terminate();
      QApplication::quit();
    });
  };
  // The signals are held from the process's start (entry::main): one that came while the
  // program connected ends it before the application adds anything; later ones quit from the
  // loop, in order, and during the quit they change nothing.
  if (signalledBeforeStart()) return EXIT_SUCCESS;
  linux_qt::TerminationSignals termination([&](int number) {
    logSignal(number);
    quit();
  });
  // A session that ends the loop some other way still stops the core in order.
  QObject::connect(&application, &QApplication::aboutToQuit, &application, terminate);

  ApplicationContext context{mainLoop, *views, wakeNotices, values, quit};
  std::unique_ptr<app::UpdateCoordinator> updates;
  if (hooks.launched) {
    hooks.launched(context);
  } else {
    updates = std::make_unique<app::UpdateCoordinator>(std::string(app::UpdateFeed::address()),
                                                       std::string(app::AboutInfo::appVersion()),
                                                       views->updateFetcher(), views->updateView());
    views->statusItem().setIcon(app::StatusSymbol::menubar, l10n::localized(app::textDomain, "Mv"));
    views->statusItem().setMenu(standaloneRows(*views, *updates, quit));
  }
  views->tray().show();
  DiagnosticLog::write(LogLine("app.launched", {LogField("tray", views->tray().trayAvailable())}),
                       DiagnosticLog::Channel::correction);

  // A quit the launch already ran (a signal read by a loop of its own) leaves no loop to run.
  const int status = terminated ? EXIT_SUCCESS : QApplication::exec();
  terminate();
  updates.reset();
  views.reset();
  return status;
}

}  // namespace morvelt::ui
