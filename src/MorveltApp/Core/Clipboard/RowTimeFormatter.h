#pragma once
// The short time of history rows, for many rows at one moment: the time of day for a row of
// today, the named day before for yesterday's, else day and month, phrased by ICU in a language
// and time zone. The formatters are made once, so a page of rows costs little per row. One
// formatter serves one thread at a time.

#include <cstdint>
#include <memory>
#include <string>

namespace morvelt::app {

class RowTimeFormatter {
 public:
  // `timeZone` empty: the system's zone.
  RowTimeFormatter(const std::string& locale, const std::string& timeZone, std::int64_t nowMS);
  ~RowTimeFormatter();
  RowTimeFormatter(const RowTimeFormatter&) = delete;
  RowTimeFormatter& operator=(const RowTimeFormatter&) = delete;

  // The short time of a moment (milliseconds since 1970); empty when ICU cannot phrase it.
  [[nodiscard]] std::string format(std::int64_t createdAtMS) const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace morvelt::app
