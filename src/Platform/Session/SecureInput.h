#pragma once
// Secure keyboard entry: whether a password is being typed now (so nothing may listen or
// type), and which application asks for it. X11 has no such mode: LinuxSecureInput calls it on
// while the focused element of the application in front is a password field, while a known
// password prompt is in front, or while the session is locked.

#include <cstdint>
#include <optional>
#include <string>

namespace morvelt {

struct SecureInputHolder {
  std::int32_t pid = 0;
  std::string name;  // the application's display name; empty when unknown
  friend bool operator==(const SecureInputHolder&, const SecureInputHolder&) = default;
};

class SecureInput {
 public:
  virtual ~SecureInput() = default;
  // Whether secure keyboard entry is on now; any thread, never blocks for long.
  [[nodiscard]] virtual bool isEnabled() const = 0;
  // The holder, when it can be found; any thread.
  [[nodiscard]] virtual std::optional<SecureInputHolder> holder() const = 0;
};

}  // namespace morvelt
