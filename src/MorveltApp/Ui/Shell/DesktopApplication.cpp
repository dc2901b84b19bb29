#include "MorveltApp/Ui/Shell/DesktopApplication.h"

#include <memory>
#include <string>
#include <utility>

#include "ClipCore/Keychain.h"
#include "KeyTapCore/TextApplier.h"
#include "LayoutXkb/LinuxLayoutSource.h"
#include "LayoutXkb/XkbLayoutNotificationCenter.h"
#include "MorveltApp/Core/About/AboutInfo.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Login/XdgAutostartLoginItem.h"
#include "MorveltApp/Core/Settings/JsonFileSettings.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/Shell/AppEnvironment.h"
#include "MorveltApp/Core/Updates/UpdateCoordinator.h"
#include "MorveltApp/Core/Updates/UpdateFeed.h"
#include "MorveltApp/Ui/Shell/QtApplication.h"
#include "MorveltApp/Ui/Shell/QtViews.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Linux/Desktop/LinuxDesktop.h"
// Clipboard history.
#include "MorveltApp/Core/Clipboard/ClipboardEnvironment.h"
#include "MorveltApp/Ui/Common/QtAppearanceSource.h"
#include "MorveltApp/Ui/History/QtClipboardPanelView.h"
#include "Platform/Linux/Clipboard/LinuxPasteboard.h"
#include "Platform/Linux/Desktop/LinuxWindowActivation.h"
#include "Platform/Linux/Icons/LinuxAppIcon.h"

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
  // The appearance the history panel's cards follow.
  std::unique_ptr<QtAppearanceSource> appearance;
};

// What the clipboard service uses of the desktop beyond the shared facilities: the CLIPBOARD
// selection, bringing the paste target back, application icons. They live as long as the
// service.
struct ClipboardDesktop {
  std::unique_ptr<linux_clipboard::LinuxPasteboard> pasteboard;
  std::unique_ptr<linux_desktop::LinuxWindowActivation> windows;
  linux_icons::LinuxAppIcon icons;
};

// The clipboard service over the Linux desktop; none without a display whose clipboard can be
// read (the program then runs without clipboard history and says so in the log).
std::shared_ptr<app::ClipboardControl> makeClipboard(app::AppDelegate& delegate, linux_desktop::LinuxDesktop& desktop,
                                                     MainLoop& loop) {
  auto parts = std::make_shared<ClipboardDesktop>();
  parts->pasteboard = linux_clipboard::LinuxPasteboard::open();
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
  return delegate.makeClipboardService(std::move(environment), parts);
}

}  // namespace

int DesktopApplication::run(const app::ProcessValues& values,
                            const std::function<linux_desktop::LinuxDesktop&()>& desktopProvider,
                            const std::function<void(app::AppDelegate&)>& launched) {
  std::unique_ptr<LinuxServices> services;
  std::shared_ptr<app::AppDelegate> delegate;
  QtViews* shownViews = nullptr;

  ApplicationHooks hooks;
  hooks.launched = [&](ApplicationContext& context) {
    auto& desktop = desktopProvider();
    services = std::make_unique<LinuxServices>();
    services->updates = std::make_unique<app::UpdateCoordinator>(
        std::string(app::UpdateFeed::address()), std::string(app::AboutInfo::appVersion()),
        context.views.updateFetcher(), context.views.updateView());
    shownViews = &context.views;

    app::ServiceFactories factories;
    factories.textApplier = [&desktop](std::function<std::uint64_t()> userKeyDowns) {
      keytap::TextApplier::System system{desktop.poster(),
                                         desktop.secureInput(),
                                         desktop.permissions(),
                                         desktop.front(),
                                         desktop.accessibility(),
                                         SystemClock::shared(),
                                         {}};
      return keytap::TextApplier::make(system, keytap::Gaps::defaults(), std::move(userKeyDowns));
    };
    factories.clipboard = [&desktop, &loop = context.mainLoop](app::AppDelegate& made) {
      return makeClipboard(made, desktop, loop);
    };
    factories.clipboardPanel = [&desktop, &services, &loop = context.mainLoop] {
      app::ServiceFactories::ClipboardPanelParts parts;
      parts.view = std::make_unique<QtClipboardPanelView>();
      parts.announcer = std::make_shared<app::AccessibilityAnnouncer>(loop, desktop.screenReader(), desktop.speech());
      if (!services->appearance) services->appearance = std::make_unique<QtAppearanceSource>(desktop.appearance());
      parts.traits = std::make_shared<app::AppearanceTraits>(loop, *services->appearance);
      return parts;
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
                                    std::move(factories)};
    delegate = app::AppDelegate::make(std::move(environment), context.values);
    delegate->applicationDidFinishLaunching();
    if (launched) launched(*delegate);
  };
  // The application object stops in order, then goes while the main loop, the views and the
  // wake notices it was handed still exist: its workers' late results are dropped, never
  // posted to a loop that is gone.
  hooks.willTerminate = [&] {
    if (!delegate) return;
    delegate->applicationWillTerminate();
    delegate.reset();
    // Qt objects go while the application they belong to still exists.
    if (services) services->appearance.reset();
  };
  // A second start asks for the program's window.
  hooks.reopen = [&] {
    if (shownViews != nullptr) shownViews->showAbout(values.tier);
  };

  const int status = QtApplication::run(values, std::move(hooks));
  delegate.reset();
  services.reset();
  return status;
}

}  // namespace morvelt::ui
