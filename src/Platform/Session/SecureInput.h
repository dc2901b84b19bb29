#pragma once
// Secure keyboard entry: whether some application has switched the keyboard into password
// mode (so nothing may listen or type), and which application holds it. On X11 this is an
// active keyboard grab by another client.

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
