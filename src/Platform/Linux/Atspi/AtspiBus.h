#pragma once
// The accessibility bus of the desktop session (AT-SPI2), spoken directly over D-Bus so that
// every request carries its own time-out and any thread may ask (internal to the Linux
// accessibility classes). Applications, their process ids and their toolkits are cached per
// bus name.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Accessibility/AccessibilityReader.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;
typedef struct _GVariantType GVariantType;

namespace morvelt::atspi {

// An accessible object: the application's bus name and the object's path.
struct AtspiObject {
  std::string bus;
  std::string path;
  [[nodiscard]] bool valid() const noexcept { return !bus.empty() && !path.empty(); }
  // The identity of an AXElement ("bus|path").
  [[nodiscard]] std::string identity() const { return bus + "|" + path; }
  static std::optional<AtspiObject> fromIdentity(std::string_view identity);
  friend bool operator==(const AtspiObject&, const AtspiObject&) = default;
};

// A 64-bit AT-SPI state set.
struct AtspiStates {
  std::uint64_t bits = 0;
  [[nodiscard]] bool has(int state) const noexcept { return state >= 0 && state < 64 && ((bits >> state) & 1U) != 0; }
};

// A reply, or the accessibility error it maps to (a time-out is cannotComplete).
template <class T>
using AtspiResult = Result<T, AXError>;

class AtspiBus {
 public:
  // Connects to the session's accessibility bus (asking the session bus for its address);
  // nothing when there is no session bus or no accessibility bus.
  static std::shared_ptr<AtspiBus> connect(int timeoutMs = 1000);
  ~AtspiBus();
  AtspiBus(const AtspiBus&) = delete;
  AtspiBus& operator=(const AtspiBus&) = delete;

  [[nodiscard]] GDBusConnection* connection() const noexcept { return connection_; }
  [[nodiscard]] bool closed() const;

  // Calls a method; the reply tuple (to be unreffed by the caller) or the error.
  AtspiResult<GVariant*> call(const AtspiObject& object, const char* interface, const char* method,
                              GVariant* parameters, const GVariantType* replyType, int timeoutMs);

  AtspiResult<std::uint32_t> role(const AtspiObject& object, int timeoutMs);
  AtspiResult<AtspiStates> states(const AtspiObject& object, int timeoutMs);
  AtspiResult<std::vector<AtspiObject>> children(const AtspiObject& object, int timeoutMs);
  // The objects under `object` whose states hold every state of `states`, in the tree's order, in
  // one request (the Collection interface, which GTK 3 offers and Qt and GTK 4 do not: a failure
  // other than a time-out there).
  AtspiResult<std::vector<AtspiObject>> matching(const AtspiObject& object, AtspiStates states, int timeoutMs);
  // The applications the registry knows.
  AtspiResult<std::vector<AtspiObject>> applications(int timeoutMs);
  // The process behind an application's bus name.
  AtspiResult<std::int32_t> pid(const std::string& bus, int timeoutMs);
  // Whether an application's text offsets count UTF-16 units (Qt) rather than characters.
  bool countsUTF16(const std::string& bus, int timeoutMs);
  // Registers interest in an event with the registry, so that toolkits send it.
  void registerEvent(const char* event, int timeoutMs);
  // Withdraws that interest again.
  void deregisterEvent(const char* event, int timeoutMs);

 private:
  AtspiBus() = default;
  GDBusConnection* connection_ = nullptr;
  std::mutex mutex_;
  std::map<std::string, std::int32_t> pids_;
  std::map<std::string, bool> utf16_;
};

// Milliseconds of a time-out in seconds, at least 1.
int timeoutMilliseconds(float seconds) noexcept;
// Milliseconds left before a deadline on the uptime clock, or nothing when it has passed.
std::optional<int> remainingMilliseconds(std::uint64_t deadlineNS);

}  // namespace morvelt::atspi
