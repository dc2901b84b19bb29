#pragma once
// One key and value of a diagnostic record. The value is rendered when the field is made: a
// reason word fixed at build time is written unchanged, every value computed at run time goes
// through LogRender (so a text becomes its shape), and a failure is written as its case name
// or its code, never as the failure's message.

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "MorveltApp/Core/Log/LogLiteral.h"
#include "MorveltApp/Core/Log/LogRender.h"

namespace morvelt::app {

class LogField {
 public:
  // The desktop application id of a running process, or nothing when unknown.
  using AppResolver = std::function<std::optional<std::string>(std::int32_t pid)>;

  // A reason word fixed at build time ("noEngine", "layoutModuleOff"), written unchanged.
  LogField(LogLiteral key, LogLiteral word) : key_(key.view()), value_(word.view()) {}
  template <std::same_as<bool> Bool>  // a bool itself, never a pointer or number turned into one
  LogField(LogLiteral key, Bool value) : key_(key.view()), value_(value ? "true" : "false") {}
  // Any other value, rendered by LogRender at depth 0; texts become their shape.
  template <class T>
  requires(!std::is_array_v<T> && !std::is_pointer_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, LogLiteral>)
      LogField(LogLiteral key, const T& value)
      : key_(key.view()), value_(LogRender::structure(value)) {}

  static LogField word(LogLiteral key, LogLiteral word) { return LogField(key, word); }
  // The shape of a user text (TextShape), never the text.
  static LogField shape(LogLiteral key, std::string_view text);
  // The case name of an enumeration value, its payload dropped.
  template <class T>
  static LogField caseName(LogLiteral key, const T& value) {
    return LogField(Rendered{}, key.view(), LogRender::caseName(value));
  }
  // A failure of a service, by its case name: the failure's message (which may quote a path, a
  // peer's answer or a library's words) stays out of the log.
  template <class T>
  static LogField failure(LogLiteral key, const T& failureCase) {
    return caseName(key, failureCase);
  }
  // A system failure by its code: "error(code: 13)".
  static LogField errorCode(LogLiteral key, std::error_code code);
  // An errno value by its symbolic name ("ENOENT"), or "errno(code: N)" for one without a name.
  static LogField errnoName(LogLiteral key, int errnoValue);
  // The application id of the process, through the resolver the application installed, else
  // "pid:" and the number.
  static LogField app(LogLiteral key, std::int32_t pid);

  // Installs (or, given nothing, removes) the resolver that names processes; any thread.
  static void setAppResolver(AppResolver resolver);

  [[nodiscard]] std::string_view key() const noexcept { return key_; }
  [[nodiscard]] const std::string& value() const noexcept { return value_; }

  friend bool operator==(const LogField&, const LogField&) = default;

 private:
  struct Rendered {};
  LogField(Rendered, std::string_view key, std::string value) : key_(key), value_(std::move(value)) {}

  std::string_view key_;
  std::string value_;
};

}  // namespace morvelt::app
