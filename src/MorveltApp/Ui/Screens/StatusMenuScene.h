#pragma once
// The status menu as the application object builds it, for the pictures: the real application
// started over in-memory facilities (the sample clipboard history, the three sample layouts,
// every permission granted, settings in memory, a throw-away folder for its rules database and
// a key store in memory), so every row is the one a user sees after a normal start, and nothing
// of the user's files, keyring, settings or desktop is touched. Main thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "MorveltApp/Core/Menu/MenuRow.h"

namespace morvelt::ui {

enum class ScreenLanguage : std::uint8_t;

class StatusMenuScene {
 public:
  // What the menu tells beside the normal start: nothing more, or a session whose accessibility
  // is off while the last copy was too large to read and Chromium showed no text.
  enum class Trouble : std::uint8_t { none, accessibilityOffAndCopyTooLarge, keyringLocked };
  explicit StatusMenuScene(ScreenLanguage language, Trouble trouble = Trouble::none);
  ~StatusMenuScene();
  StatusMenuScene(const StatusMenuScene&) = delete;
  StatusMenuScene& operator=(const StatusMenuScene&) = delete;

  // Whether the application got ready (its engine and rules loaded) in time.
  [[nodiscard]] bool ready() const noexcept { return ready_; }
  // The menu's rows as the application last built them.
  [[nodiscard]] const std::vector<app::MenuRow>& rows() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  bool ready_ = false;
};

}  // namespace morvelt::ui
