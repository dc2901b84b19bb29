#pragma once
// One diagnostic record: an event name fixed at build time ("clipboard.swept") and its fields
// in order.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MorveltApp/Core/Log/LogField.h"
#include "MorveltApp/Core/Log/LogLiteral.h"

namespace morvelt::app {

struct LogLine {
  LogLine(LogLiteral eventName, std::initializer_list<LogField> fieldList = {})
      : event(eventName.view()), fields(fieldList) {}
  LogLine(LogLiteral eventName, std::vector<LogField> fieldList)
      : event(eventName.view()), fields(std::move(fieldList)) {}

  std::string_view event;
  std::vector<LogField> fields;

  // The event name, then " key=value" for each field; nothing is quoted or escaped.
  // "clipboard.swept tombstoned=3 blobsDeleted=1 bytesReclaimed=2048"
  [[nodiscard]] std::string rendered() const;

  friend bool operator==(const LogLine&, const LogLine&) = default;
};

}  // namespace morvelt::app
