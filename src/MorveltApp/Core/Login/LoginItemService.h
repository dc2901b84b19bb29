#pragma once
// Whether the program starts when the user logs in: the registration lives with the desktop,
// and every question reads it anew. XdgAutostartLoginItem serves the application,
// InMemoryLoginItem the tests and the console checks.

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Base/Result.h"

namespace morvelt::app {

// The desktop's answer about the registration; values beyond these four may come back.
enum class LoginItemStatus : std::int64_t {
  notRegistered = 0,
  enabled = 1,
  requiresApproval = 2,  // never on Linux: an autostart entry needs nobody's approval
  notFound = 3,
};

class LoginItemService {
 public:
  struct Failure {
    enum class Case : std::uint8_t {
      programUnknown,       // the running program's path is unknown
      programPathUnusable,  // the program's path cannot be written in a desktop entry
      cannotCreateFolder,   // the autostart folder could not be made
      cannotWrite,          // the entry could not be written
      cannotRemove,         // the entry could not be removed
      refused,              // another implementation's own failure (detail is its description)
    };
    Case kind = Case::refused;
    // The system's words on the cause (or the whole description for `refused`); shown to the
    // user, never logged.
    std::string detail;

    // The localised description, as the user sees it after "failed: ".
    [[nodiscard]] std::string describe() const;
    friend bool operator==(const Failure&, const Failure&) = default;
  };

  virtual ~LoginItemService() = default;

  [[nodiscard]] virtual LoginItemStatus currentStatus() const = 0;
  // Registers the program to start at login ("register" itself is a reserved word).
  [[nodiscard]] virtual Result<Ok, Failure> registerItem() = 0;
  [[nodiscard]] virtual Result<Ok, Failure> unregisterItem() = 0;
};

[[nodiscard]] std::string_view caseName(LoginItemService::Failure::Case kind) noexcept;

}  // namespace morvelt::app
