#pragma once
// What the clipboard service needs of the desktop and of the process: the main loop, the
// clipboard, the application in front and bringing it back, the keyboard for the paste key,
// the permissions and secure-input state paste-back checks, application icons, the keychain,
// the clock, where the history lives and who owns the clipboard. The application builds it from its Linux desktop;
// tests from the in-memory twins. Everything given by reference must outlive the service.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ClipCore/Keychain.h"
#include "ClipCore/PasteKey.h"
#include "MorveltApp/Core/Log/KeyringNotes.h"
#include "Platform/Base/Clock.h"
#include "Platform/Base/MainLoop.h"
#include "Platform/Clipboard/ClipboardOwner.h"
#include "Platform/Clipboard/Pasteboard.h"
#include "Platform/Keyboard/KeyEventPoster.h"
#include "Platform/Session/AppIcon.h"
#include "Platform/Session/FrontApplication.h"
#include "Platform/Session/InputPermissions.h"
#include "Platform/Session/SecureInput.h"
#include "Platform/Session/WindowActivation.h"

namespace morvelt::app {

struct ClipboardEnvironment {
  MainLoop& mainLoop;
  const Clock& clock;  // the wall clock for stored times; its uptime for capture windows
  PasteboardReading& pasteboard;
  FrontApplication& front;
  WindowActivation& windows;
  KeyEventPoster& keyboard;
  InputPermissions& permissions;
  const SecureInput& secureInput;
  AppIcon& icons;

  // Makes the keychain that holds the database key and the device identifier; called off the
  // main thread at every start. The desktop's keyring when absent.
  std::function<std::unique_ptr<clip::KeychainStore>()> keychain = {};
  // The lock file that makes the first key race-free across processes (the standard one when
  // empty).
  std::filesystem::path keyLockFile = {};
  // The folder of "clip.db" and "Blobs" (the application's support folder when empty); the
  // files of the rules there count as the history's when the key is missing.
  std::filesystem::path supportDirectory = {};
  // The build recorded by database migrations.
  std::string appBuild = "0";
  // This computer's name for the store's device row (the host name when empty).
  std::string deviceName = {};
  // Which applications paste with another key (the table of terminals when absent).
  std::shared_ptr<const clip::HostPasteMenuReading> hostMenu = {};
  // The primary selection, which applications such as xterm paste from with Shift+Insert
  // (none: such an application gets the item on the clipboard only).
  PasteboardReading* primarySelection = nullptr;
  // The display name of the keyboard layout in use (none known when absent).
  std::function<std::optional<std::string>()> layoutName = {};
  // Who holds the clipboard's contents: an application the copies are never taken from refuses
  // a copy only while it owns the clipboard or is in front. Without it, only while it is in
  // front. Must outlive the service.
  const ClipboardOwner* clipboardOwner = nullptr;
  // The keyring troubles the run logged already (the rules read the keyring too): a start that
  // fails for one of them logs it at info level. Without it every such failure is an error.
  std::shared_ptr<KeyringNotes> keyringNotes = {};
};

}  // namespace morvelt::app
