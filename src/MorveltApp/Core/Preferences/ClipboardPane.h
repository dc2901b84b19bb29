#pragma once
// The Clipboard tab: how long and how much clipboard history is kept ("retention.v1", stored
// when the user presses Apply), how much it holds now, and the history panel's web search
// engine ("search-engine.v1", stored when chosen). Main thread.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ClipCore/RetentionPolicy.h"
#include "MorveltApp/Core/History/SearchEngine.h"
#include "MorveltApp/Core/Settings/Settings.h"

namespace morvelt::app {

// The history's size now: its live entries and the bytes of its database files.
struct ClipboardUsage {
  std::int64_t items = 0;
  std::int64_t bytes = 0;
  friend bool operator==(const ClipboardUsage&, const ClipboardUsage&) = default;
};

class ClipboardPane {
 public:
  // The history's size as measured now, handed over when the measure lands (on the main
  // loop); nothing while the clipboard service does not run.
  using UsageAnswer = std::function<void(std::optional<ClipboardUsage>)>;
  using UsageMeasure = std::function<void(UsageAnswer)>;

  // The four retention fields, in display order (their tags).
  enum class Field : std::uint8_t { days = 0, entries = 1, megabytes = 2, imageDays = 3 };
  static constexpr std::size_t fieldCount = 4;
  // A megabyte here is 1,000,000 bytes.
  static constexpr std::int64_t bytesPerMegabyte = 1'000'000;

  // "Start a new history…": offered only while the keyring holds no key for the history there
  // is (`offered`); `start` asks the user and starts one; `lastSetAside` names the folder the
  // last history set aside went to, if any.
  struct NewHistory {
    std::function<bool()> offered;
    std::function<void()> start;
    std::function<std::optional<std::string>()> lastSetAside;
  };

  ClipboardPane(Settings settings, std::function<void(const clip::RetentionPolicy&)> applyRetention, UsageMeasure usage,
                std::function<void()> onChange, NewHistory newHistory = {});

  // "Days to keep", "Maximum entries", "Maximum MB", "Days to keep images".
  [[nodiscard]] static std::string label(Field field);
  // The stored values as the fields show them (bytes as whole megabytes, rounded down).
  [[nodiscard]] std::array<std::string, fieldCount> fieldTexts() const;
  // "at most N" with each ceiling.
  [[nodiscard]] std::array<std::string, fieldCount> ceilingNotes() const;
  // Measures the history's size and hands `show` the usage line when the measure lands (at
  // once when there is nothing to measure): the count of live entries and the size of the
  // history's files as they are then, never an earlier measure.
  void measureUsage(std::function<void(std::string)> show) const;
  // "now: N entries, X.Y MB", or "history unavailable" without a measure.
  [[nodiscard]] static std::string usageLine(const std::optional<ClipboardUsage>& usage);

  // Stores the four fields as they read, edited or not: each parsed as a whole number; text
  // that is no number keeps the stored value; megabytes become whole megabytes of bytes (a
  // stored 1,500,000 bytes, shown as 1, is stored as 1,000,000); the settings model clamps.
  // The stored policy then goes to `applyRetention`, and `onChange` follows. Answers the texts
  // the fields show afterwards.
  std::array<std::string, fieldCount> apply(const std::array<std::string, fieldCount>& texts);

  // Whether "Start a new history…" is offered now; the note beside it: why it is, or when it
  // would be, and where the last history set aside is.
  [[nodiscard]] bool offersNewHistory() const { return newHistory_.offered && newHistory_.offered(); }
  [[nodiscard]] std::string newHistoryNote() const;
  // The button: asks, then starts a new history (nothing unless offered).
  void startNewHistory();

  [[nodiscard]] SearchEngine engine() const { return settings_.searchEngine(); }
  // Stores the engine named by its raw value; any other text changes nothing.
  void chooseEngine(std::string_view raw);

  // A whole decimal number: an optional sign and digits only, within 64 bits.
  [[nodiscard]] static std::optional<std::int64_t> parseInteger(std::string_view text) noexcept;
  // Megabytes to bytes, saturating at the 64-bit limits instead of overflowing.
  [[nodiscard]] static std::int64_t bytes(std::int64_t megabytes) noexcept;

 private:
  Settings settings_;
  std::function<void(const clip::RetentionPolicy&)> applyRetention_;
  UsageMeasure usage_;
  std::function<void()> onChange_;
  NewHistory newHistory_;
};

}  // namespace morvelt::app
