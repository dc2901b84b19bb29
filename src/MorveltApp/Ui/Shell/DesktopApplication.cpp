#include "MorveltApp/Ui/Shell/DesktopApplication.h"

#include <memory>
#include <string>
#include <utility>

#include "ClipCore/Keychain.h"
#include "KeyTapCore/TextApplier.h"
#include "LayoutXkb/LinuxLayoutSource.h"
#include "LayoutXkb/XkbLayoutNotificationCenter.h"
#include "MorveltApp/Core/About/AboutInfo.h"
#include "MorveltApp/Core/AppRules/XdgApplications.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Login/XdgAutostartLoginItem.h"
#include "MorveltApp/Core/Settings/JsonFileSettings.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/Shell/AppEnvironment.h"
#include "MorveltApp/Core/Updates/UpdateCoordinator.h"
#include "MorveltApp/Core/Updates/UpdateFeed.h"
#include "MorveltApp/Ui/Common/QtAppearanceSource.h"
#include "MorveltApp/Ui/Shell/QtApplication.h"
#include "MorveltApp/Ui/Shell/QtViews.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Base/ThreadLedger.h"
#include "Platform/Linux/Desktop/GnomeShortcutSource.h"
#include "Platform/Linux/Desktop/LinuxDesktop.h"
// Clipboard history.
#include "MorveltApp/Core/Clipboard/ClipboardEnvironment.h"
#include "MorveltApp/Ui/History/QtClipboardPanelView.h"
#include "Platform/Linux/Clipboard/LinuxPasteboard.h"
#include "Platform/Linux/Desktop/LinuxAccessibilityStatus.h"
#include "Platform/Linux/Desktop/LinuxClipboardOwner.h"
#include "Platform/Linux/Desktop/LinuxHotkeyRegistrar.h"
#include "Platform/Linux/Desktop/LinuxModifierState.h"
#include "Platform/Linux/Desktop/LinuxWindowActivation.h"
#include "Platform/Linux/Icons/LinuxAppIcon.h"
// After the application core: Qt defines words the core uses as names.
#include <QThreadPool>

namespace morvelt::ui {
namespace {

// The Linux facilities the application object is handed and that nobody else owns; they live
// until the application object is gone.
struct LinuxServices {
  std::shared_ptr<xkb::LinuxLayoutSource> layouts = std::make_shared<xkb::LinuxLayoutSource>();
  std::shared_ptr<xkb::XkbLayoutNotificationCenter> layoutNotices =
      std::make_shared<xkb::XkbLayoutNotificationCenter>();
  clip::SystemKeychain keychain;
  app::XdgAutostartLoginItem loginItem;
  std::shared_ptr<app::JsonFileSettings> settings = std::make_shared<app::JsonFileSettings>();
  std::unique_ptr<app::UpdateCoordinator> updates;
  // The desktop entries: application names and icons for the menu and the App Rules window.
  std::shared_ptr<app::XdgApplications> applications = std::make_shared<app::XdgApplications>();
};

// The pauses of the text applier's key events on X11.
constexpr keytap::Gaps x11Gaps = keytap::Gaps::x11();

// What the correction actions, their feedback and the global hot keys use beside the shared
// desktop: the chord grabs on a connection of their own (presses come to the main loop), the
// modifier keys, the desktop's shortcuts, the appearance as the toolkit completes it and the
// session's accessibility switch (with the applications off the accessibility bus). Made
// when launching has finished and gone with the application object, while the main loop and
// the QApplication still exist.
struct CorrectionServices {
  CorrectionServices(MainLoop& loop, linux_desktop::LinuxDesktop& desktop)
      : hotkeys({std::nullopt, [&loop](std::function<void()> task) { loop.post(std::move(task)); }}),
        appearance(desktop.appearance()),
        accessibilityStatus({[&desktop] { return desktop.front().runningApplications(); },
                             desktop.focus() ? desktop.focus()->bus() : nullptr, 250}),
        terminals(TerminalCheck::reading(desktop.accessibility(), terminalRoleTimeout)) {}

  [[nodiscard]] app::CorrectionDesktop facilities(linux_desktop::LinuxDesktop& desktop) {
    return app::CorrectionDesktop{&desktop.accessibility(),
                                  &desktop.caretReader(),
                                  desktop.caretEvents(),
                                  &desktop.screenReader(),
                                  &desktop.speech(),
                                  &appearance,
                                  &hotkeys,
                                  &modifiers,
                                  &shortcuts,
                                  &accessibilityStatus,
                                  &terminals};
  }

  // A request for the focused element's role waits as long as the paste key's menu request.
  static constexpr float terminalRoleTimeout = 0.25f;

  linux_desktop::LinuxHotkeyRegistrar hotkeys;
  linux_desktop::LinuxModifierState modifiers;
  linux_desktop::GnomeShortcutSource shortcuts;
  QtAppearanceSource appearance;
  linux_desktop::LinuxAccessibilityStatus accessibilityStatus;
  // The one answer to whether an application is a terminal: the paste key, the caret locator and
  // live correction ask it.
  TerminalCheck terminals;
};

// What the clipboard service uses of the desktop beyond the shared facilities: the CLIPBOARD
// selection, bringing the paste target back, application icons. They live as long as the
// service.
struct ClipboardDesktop {
  // Before the pasteboard, which describes each new owner through it until it goes.
  std::unique_ptr<linux_desktop::LinuxClipboardOwner> owner;
  std::unique_ptr<linux_clipboard::LinuxPasteboard> pasteboard;
  std::unique_ptr<linux_clipboard::LinuxPasteboard> primary;  // written for xterm's Shift+Insert
  std::unique_ptr<linux_desktop::LinuxWindowActivation> windows;
  linux_icons::LinuxAppIcon icons;
};

// The clipboard service over the Linux desktop; none without a display whose clipboard can be
// read (the program then runs without clipboard history and says so in the log).
std::shared_ptr<app::ClipboardControl> makeClipboard(app::AppDelegate& delegate, linux_desktop::LinuxDesktop& desktop,
                                                     MainLoop& loop, const TerminalCheck& terminals) {
  auto parts = std::make_shared<ClipboardDesktop>();
  parts->owner = linux_desktop::LinuxClipboardOwner::open();
  linux_clipboard::LinuxPasteboard::Options clipboard;
  // Each copy's owner (its application, or the program that copied) is its source.
  if (parts->owner) {
    clipboard.describeOwner = [owner = parts->owner.get()](std::uint32_t window) { return owner->describe(window); };
    // A paste counts as taken only when the target's own process reads the item.
    clipboard.requestorProcess = [owner = parts->owner.get()](std::uint32_t window) {
      return owner->processOf(window);
    };
  }
  parts->pasteboard = linux_clipboard::LinuxPasteboard::open(clipboard);
  parts->windows = linux_desktop::LinuxWindowActivation::open();
  if (!parts->pasteboard || !parts->windows) {
    app::DiagnosticLog::write(app::LogLine("clipboard.unavailable", {app::LogField::word("reason", "display")}),
                              app::DiagnosticLog::Channel::clipboard, app::DiagnosticLog::Level::error);
    return nullptr;
  }
  app::ClipboardEnvironment environment{loop,
                                        SystemClock::shared(),
                                        *parts->pasteboard,
                                        desktop.front(),
                                        *parts->windows,
                                        desktop.poster(),
                                        desktop.permissions(),
                                        desktop.secureInput(),
                                        parts->icons};
  environment.appBuild = app::AppDelegate::appBuild();
  environment.clipboardOwner = parts->owner.get();
  // Terminals paste with their own key, known by their names or their screen's role.
  environment.hostMenu = std::make_shared<clip::ApplicationPasteTable>(terminals);
  linux_clipboard::LinuxPasteboard::Options primary;
  primary.selection = "PRIMARY";
  parts->primary = linux_clipboard::LinuxPasteboard::open(primary);
  environment.primarySelection = parts->primary.get();
  return delegate.makeClipboardService(std::move(environment), parts);
}

}  // namespace

int DesktopApplication::run(const app::ProcessValues& values,
                            const std::function<linux_desktop::LinuxDesktop&()>& desktopProvider,
                            const std::function<void(app::AppDelegate&)>& launched) {
  std::unique_ptr<LinuxServices> services;
  std::unique_ptr<CorrectionServices> corrections;
  std::shared_ptr<app::AppDelegate> delegate;
  QtViews* shownViews = nullptr;

  ApplicationHooks hooks;
  hooks.launched = [&](ApplicationContext& context) {
    auto& desktop = desktopProvider();
    services = std::make_unique<LinuxServices>();
    corrections = std::make_unique<CorrectionServices>(context.mainLoop, desktop);
    services->updates = std::make_unique<app::UpdateCoordinator>(
        std::string(app::UpdateFeed::address()), std::string(app::AboutInfo::appVersion()),
        context.views.updateFetcher(), context.views.updateView());
    shownViews = &context.views;
    context.views.setApplications(services->applications);
    // The desktop entries are read once, off the main thread, before the menu needs a name.
    QThreadPool::globalInstance()->start([applications = services->applications] { (void)applications->all(); });

    app::ServiceFactories factories;
    factories.textApplier = [&desktop](std::function<std::uint64_t()> userKeyDowns) {
      keytap::TextApplier::System system{desktop.poster(),
                                         desktop.secureInput(),
                                         desktop.permissions(),
                                         desktop.front(),
                                         desktop.accessibility(),
                                         SystemClock::shared(),
                                         {},
                                         [&desktop](std::int32_t pid) { return desktop.inputMethods().inPath(pid); }};
      return keytap::TextApplier::make(system, x11Gaps, std::move(userKeyDowns));
    };
    factories.clipboard = [&desktop, &loop = context.mainLoop, &terminals = corrections->terminals](
                              app::AppDelegate& made) { return makeClipboard(made, desktop, loop, terminals); };
    factories.historyPanel = [](app::AppDelegate& made) {
      return made.makeHistoryPanel(std::make_unique<QtClipboardPanelView>());
    };

    app::AppEnvironment environment{context.mainLoop,
                                    SystemClock::shared(),
                                    desktop.front(),
                                    desktop.secureInput(),
                                    desktop.permissions(),
                                    context.wakeNotices,
                                    services->layouts,
                                    services->layoutNotices,
                                    services->keychain,
                                    services->loginItem,
                                    services->settings,
                                    context.views,
                                    app::AppEnvironment::Folders::standard(),
                                    services->updates.get(),
                                    context.quit,
                                    std::move(factories),
                                    std::string(app::MVT::bundleID),
                                    corrections->facilities(desktop),
                                    services->applications};
    delegate = app::AppDelegate::make(std::move(environment), context.values);
    delegate->applicationDidFinishLaunching();
    if (launched) launched(*delegate);
    // A chord field that records lets go of the global chords meanwhile.
    context.views.setChordSuspend([weak = std::weak_ptr<app::AppDelegate>(delegate)]() -> Registration {
      auto app = weak.lock();
      auto* center = app ? app->hotkeyCenter() : nullptr;
      return center != nullptr ? center->suspend() : Registration();
    });
  };
  // The application object stops in order, then goes while the main loop, the views and the
  // wake notices it was handed still exist: its workers' late results are dropped, never
  // posted to a loop that is gone.
  hooks.willTerminate = [&] {
    if (!delegate) return;
    delegate->applicationWillTerminate();
    delegate.reset();
    corrections.reset();
  };
  // A second start asks for the program's window: the settings.
  hooks.reopen = [&] {
    if (delegate) {
      delegate->showSettings();
    } else if (shownViews != nullptr) {
      shownViews->showAbout();
    }
  };

  const int status = QtApplication::run(values, std::move(hooks));
  delegate.reset();
  corrections.reset();
  // A worker the application object had to let go of still working (a keyring that does not
  // answer) may still use these facilities: they then stay until the process ends.
  if (ThreadLedger::settle()) {
    services.reset();
  } else {
    (void)services.release();
  }
  return status;
}

}  // namespace morvelt::ui
