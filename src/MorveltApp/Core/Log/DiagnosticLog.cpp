#include "MorveltApp/Core/Log/DiagnosticLog.h"

#define SD_JOURNAL_SUPPRESS_LOCATION  // the call site would always be this file
#include <fcntl.h>
#include <sys/stat.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace morvelt::app {
namespace {

constexpr const char* journalSocket = "/run/systemd/journal/socket";
constexpr std::uint8_t channelOff = 0xFF;

enum class SinkKind : std::uint8_t { journal, standardError, file };

struct Sink {
  SinkKind kind = SinkKind::standardError;
  std::string path;  // the file of SinkKind::file
};

std::optional<DiagnosticLog::Level> levelNamed(std::string_view name) {
  using Level = DiagnosticLog::Level;
  for (Level level : {Level::debug, Level::info, Level::default_, Level::error, Level::fault}) {
    if (caseName(level) == name) return level;
  }
  return std::nullopt;
}

// The least level per channel from MORVELT_LOG_LEVEL; entries that do not parse are ignored.
std::array<std::uint8_t, 2> levelsFromEnvironment() {
  std::array<std::uint8_t, 2> least{static_cast<std::uint8_t>(DiagnosticLog::Level::info),
                                    static_cast<std::uint8_t>(DiagnosticLog::Level::info)};
  const char* raw = std::getenv("MORVELT_LOG_LEVEL");
  if (raw == nullptr) return least;
  std::string_view rest(raw);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    std::string_view entry = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    std::optional<std::size_t> only;
    if (const auto equals = entry.find('='); equals != std::string_view::npos) {
      const auto channel = entry.substr(0, equals);
      if (channel == caseName(DiagnosticLog::Channel::correction)) {
        only = 0;
      } else if (channel == caseName(DiagnosticLog::Channel::clipboard)) {
        only = 1;
      } else {
        continue;
      }
      entry = entry.substr(equals + 1);
    }
    std::uint8_t value = 0;
    if (entry == "off") {
      value = channelOff;
    } else if (const auto level = levelNamed(entry)) {
      value = static_cast<std::uint8_t>(*level);
    } else {
      continue;
    }
    if (only) {
      least[*only] = value;
    } else {
      least = {value, value};
    }
  }
  return least;
}

Sink sinkFromEnvironment() {
  if (const char* file = std::getenv("MORVELT_LOG_FILE"); file != nullptr && *file != '\0') {
    return Sink{SinkKind::file, file};
  }
  struct stat info {};
  if (::stat(journalSocket, &info) == 0 && S_ISSOCK(info.st_mode)) return Sink{SinkKind::journal, {}};
  return Sink{SinkKind::standardError, {}};
}

class State {
 public:
  State() { reload(); }

  void reload() {
    const auto least = levelsFromEnvironment();
    for (std::size_t i = 0; i < least.size(); ++i) least_[i].store(least[i], std::memory_order_relaxed);
    auto sink = std::make_shared<const Sink>(sinkFromEnvironment());
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
  }

  [[nodiscard]] bool enabled(DiagnosticLog::Channel channel, DiagnosticLog::Level level) const noexcept {
    const auto least = least_[static_cast<std::size_t>(channel)].load(std::memory_order_relaxed);
    return least != channelOff && static_cast<std::uint8_t>(level) >= least;
  }

  void setLeast(DiagnosticLog::Channel channel, std::optional<DiagnosticLog::Level> level) noexcept {
    least_[static_cast<std::size_t>(channel)].store(level ? static_cast<std::uint8_t>(*level) : channelOff,
                                                    std::memory_order_relaxed);
  }

  [[nodiscard]] std::shared_ptr<const Sink> sink() const {
    std::lock_guard lock(mutex_);
    return sink_;
  }

 private:
  std::array<std::atomic<std::uint8_t>, 2> least_{};
  mutable std::mutex mutex_;
  std::shared_ptr<const Sink> sink_;
};

State& state() {
  static State shared;
  return shared;
}

// One write call per record, so records of several threads and processes never interleave.
bool writeAll(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string plainLine(DiagnosticLog::Channel channel, DiagnosticLog::Level level, const std::string& record) {
  std::string line;
  line.reserve(record.size() + 20);
  line += caseName(channel);
  line += ' ';
  line += caseName(level);
  line += ' ';
  line += record;
  line += '\n';
  return line;
}

bool sendToJournal(DiagnosticLog::Channel channel, DiagnosticLog::Level level, const std::string& record) noexcept {
  const std::string category(caseName(channel));
  const int result = ::sd_journal_send("MESSAGE=%s", record.c_str(), "PRIORITY=%i", syslogPriority(level),
                                       "SYSLOG_IDENTIFIER=%s", std::string(DiagnosticLog::identifier).c_str(),
                                       "MORVELT_SUBSYSTEM=%s", std::string(DiagnosticLog::subsystem).c_str(),
                                       "MORVELT_CATEGORY=%s", category.c_str(), static_cast<char*>(nullptr));
  return result >= 0;
}

}  // namespace

void DiagnosticLog::write(const LogLine& line, Channel channel, Level level) noexcept {
  auto& shared = state();
  if (!shared.enabled(channel, level)) return;
  try {
    const std::string record = line.rendered();
    const auto sink = shared.sink();
    switch (sink->kind) {
      case SinkKind::journal:
        if (sendToJournal(channel, level, record)) return;
        break;  // a journal that refuses the record: standard error keeps it
      case SinkKind::file: {
        const int fd = ::open(sink->path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
          const bool written = writeAll(fd, plainLine(channel, level, record));
          ::close(fd);
          if (written) return;
        }
        break;
      }
      case SinkKind::standardError: break;
    }
    writeAll(STDERR_FILENO, plainLine(channel, level, record));
  } catch (...) {
    // Out of memory while joining: the record is lost, the caller goes on.
  }
}

bool DiagnosticLog::isEnabled(Channel channel, Level level) noexcept { return state().enabled(channel, level); }

void DiagnosticLog::setLeastLevel(Channel channel, std::optional<Level> level) noexcept {
  state().setLeast(channel, level);
}

void DiagnosticLog::reloadConfiguration() { state().reload(); }

std::string_view caseName(DiagnosticLog::Channel channel) noexcept {
  switch (channel) {
    case DiagnosticLog::Channel::correction: return "correction";
    case DiagnosticLog::Channel::clipboard: return "clipboard";
  }
  return "?";
}

std::string_view caseName(DiagnosticLog::Level level) noexcept {
  switch (level) {
    case DiagnosticLog::Level::debug: return "debug";
    case DiagnosticLog::Level::info: return "info";
    case DiagnosticLog::Level::default_: return "default";
    case DiagnosticLog::Level::error: return "error";
    case DiagnosticLog::Level::fault: return "fault";
  }
  return "?";
}

int syslogPriority(DiagnosticLog::Level level) noexcept {
  switch (level) {
    case DiagnosticLog::Level::debug: return 7;
    case DiagnosticLog::Level::info: return 6;
    case DiagnosticLog::Level::default_: return 5;
    case DiagnosticLog::Level::error: return 3;
    case DiagnosticLog::Level::fault: return 2;
  }
  return 6;
}

}  // namespace morvelt::app
