#pragma once
// The diagnostic log: one record per event of the correction and clipboard machinery, so a
// developer can follow why a word was or was not corrected and why a paste degraded, without
// the log ever holding what the user typed or copied.
//
// Records go to the systemd journal (MESSAGE is the record, SYSLOG_IDENTIFIER=morvelt,
// MORVELT_SUBSYSTEM=com.hollowmarsh.morvelt, MORVELT_CATEGORY=correction|clipboard, PRIORITY
// from the level) when its socket exists, else to standard error as
// "<category> <level> <record>". MORVELT_LOG_FILE names a file that receives those lines
// instead. MORVELT_LOG_LEVEL sets the least level written: "debug", "info" (the default),
// "default", "error", "fault" or "off", for both categories or per category
// ("correction=debug,clipboard=error").
//
//   journalctl SYSLOG_IDENTIFIER=morvelt MORVELT_CATEGORY=clipboard

#include <cstdint>
#include <optional>
#include <string_view>

#include "MorveltApp/Core/Log/LogLine.h"

namespace morvelt::app {

class DiagnosticLog {
 public:
  DiagnosticLog() = delete;

  static constexpr std::string_view subsystem = "com.hollowmarsh.morvelt";
  static constexpr std::string_view identifier = "morvelt";

  // Where a record goes; the case name is its category.
  enum class Channel : std::uint8_t {
    correction,  // the keyboard tap, live and hot-key corrections, offers, undo, transforms, chords
    clipboard,   // the clipboard service, the paste queue, snippets, web search
  };
  // A record's level, least severe first.
  enum class Level : std::uint8_t { debug, info, default_, error, fault };

  // Writes the record when its level is enabled for the channel; otherwise returns at once
  // without joining it. Never fails; any thread.
  static void write(const LogLine& line, Channel channel, Level level = Level::info) noexcept;

  [[nodiscard]] static bool isEnabled(Channel channel, Level level) noexcept;
  // The least level written on a channel; nothing turns the channel off.
  static void setLeastLevel(Channel channel, std::optional<Level> level) noexcept;
  // Reads MORVELT_LOG_FILE and MORVELT_LOG_LEVEL again (the first use reads them by itself).
  static void reloadConfiguration();
};

[[nodiscard]] std::string_view caseName(DiagnosticLog::Channel channel) noexcept;
// "debug", "info", "default", "error", "fault".
[[nodiscard]] std::string_view caseName(DiagnosticLog::Level level) noexcept;
// The syslog priority of a level (debug 7, info 6, default 5, error 3, fault 2).
[[nodiscard]] int syslogPriority(DiagnosticLog::Level level) noexcept;

}  // namespace morvelt::app
