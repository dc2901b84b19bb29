#pragma once
// Everything the application object is handed rather than making itself: the main loop and
// the clocks, the desktop facilities, the stores, the folders, the views and the factories of
// the services that later features bring. The Qt application fills it with the Linux
// implementations; tests fill it with in-memory twins. Whoever makes it keeps every referenced
// object alive for as long as the application object lives.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "LayoutCore/LayoutSource.h"
#include "MorveltApp/Core/AppRules/InstalledApplications.h"
#include "MorveltApp/Core/Login/LoginItemService.h"
#include "MorveltApp/Core/Settings/SettingsStore.h"
#include "MorveltApp/Core/Shell/AppViews.h"
#include "MorveltApp/Core/Shell/CorrectionDesktop.h"
#include "MorveltApp/Core/Shell/MVT.h"
#include "MorveltApp/Core/Shell/ServiceFactories.h"
#include "MorveltApp/Core/Shell/UpdateChecker.h"
#include "Platform/Base/Clock.h"
#include "Platform/Base/MainLoop.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Paths.h"
#include "Platform/Session/FrontApplication.h"
#include "Platform/Session/InputPermissions.h"
#include "Platform/Session/SecureInput.h"
#include "Platform/Session/WakeNotices.h"

namespace morvelt::app {

struct AppEnvironment {
  // Where the application finds its data and keeps the user's files.
  struct Folders {
    // The program's data folder: "Models/morvelt-models.mvtm" (or "morvelt-models.mvtm" at its
    // top), the icons, "Acknowledgements" (paths::dataDirectory()).
    std::filesystem::path data;
    // The user's data folder ($XDG_DATA_HOME): "Morvelt/rules.db", and the legacy rule files in
    // a folder named after the application id (paths::xdgDataHome()).
    std::filesystem::path userData;
    // The lock file that keeps two processes from making the database key at once
    // (clip::DatabaseKey::defaultLockFile()).
    std::filesystem::path keychainLock;

    // The running program's folders: its data folder, $XDG_DATA_HOME and the standard lock.
    [[nodiscard]] static Folders standard() {
      return {paths::dataDirectory(), paths::xdgDataHome(), clip::DatabaseKey::defaultLockFile()};
    }

    // "<userData>/Morvelt/rules.db".
    [[nodiscard]] std::filesystem::path rulesDatabase() const { return userData / "Morvelt" / "rules.db"; }
    // "<userData>/<bundleID>", the folder of "exceptions.json" and "profiles.json".
    [[nodiscard]] std::filesystem::path legacyRules(std::string_view bundleID) const { return userData / bundleID; }
  };

  MainLoop& mainLoop;
  const Clock& clock;
  FrontApplication& front;
  SecureInput& secureInput;
  InputPermissions& permissions;
  WakeNotices& wake;
  // The installed keyboard layouts and the notifications of their changes.
  std::shared_ptr<layout::LayoutSource> layoutSource;
  std::shared_ptr<NotificationCenter> layoutNotifications;
  // The key store of the database key and the device identifier.
  clip::KeychainStore& keychain;
  LoginItemService& loginItems;
  std::shared_ptr<SettingsStore> settings;
  AppViews& views;
  Folders folders;
  // The update checker, when the build has one.
  UpdateChecker* updates = nullptr;
  // Ends the main loop once the current task returns (QCoreApplication::exit); quit() calls it
  // after the shutdown steps.
  std::function<void()> exitMainLoop;
  ServiceFactories services;
  // The application's id.
  std::string bundleID = std::string(MVT::bundleID);

  // MARK: Corrections, feedback at the caret, global hot keys
  CorrectionDesktop corrections;

  // MARK: Status menu sections and windows
  // The installed applications (names for the menu's rows, the App Rules window's lists);
  // without them an application goes by the name its window gives.
  std::shared_ptr<InstalledApplications> applications;
};

}  // namespace morvelt::app
