/*
 * Carries the retention values between the stored policy and four text fields, and words the
 * history's size and the new-history note. The order of Field ties the arrays together: shown
 * fills them in that order and apply reads them by the same positions. apply parses, stores and
 * then reads back, so the texts it returns are the stored values and not the typed ones.
 */
#include "MorveltApp/Core/Preferences/ClipboardPane.h"

#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

// The order must match the values of Field, 0 to 3. The integer division drops the remainder:
// 48,400,000 bytes show as 48.
std::array<std::int64_t, ClipboardPane::fieldCount> shown(const clip::RetentionPolicy& policy) {
  return {policy.maxAgeDays, policy.maxItems, policy.maxBytes / ClipboardPane::bytesPerMegabyte,
          policy.maxImageAgeDays};
}

}  // namespace

ClipboardPane::ClipboardPane(Settings settings, std::function<void(const clip::RetentionPolicy&)> applyRetention,
                             UsageMeasure usage, std::function<void()> onChange, NewHistory newHistory)
    : settings_(std::move(settings)),
      applyRetention_(std::move(applyRetention)),
      usage_(std::move(usage)),
      onChange_(std::move(onChange)),
      newHistory_(std::move(newHistory)) {}

std::string ClipboardPane::newHistoryNote() const {
  std::string note = offersNewHistory()
                         ? l10n::localized(textDomain,
                                           "The keyring has lost the history's key. The old files are set aside, "
                                           "not deleted.")
                         : l10n::localized(textDomain, "Offered only when the keyring has lost the history's key.");
  // The folder is named whether or not a new history is offered at the moment.
  if (const auto folder = newHistory_.lastSetAside ? newHistory_.lastSetAside() : std::nullopt) {
    note += "\n" + l10n::localizedFormat(textDomain, "The history set aside last is in “%@”.", {*folder});
  }
  return note;
}

void ClipboardPane::startNewHistory() {
  // The offer is checked again at the press, since the answer may have changed after the button
  // was drawn.
  if (offersNewHistory() && newHistory_.start) newHistory_.start();
}

std::string ClipboardPane::label(Field field) {
  switch (field) {
    case Field::days: return l10n::localized(textDomain, "Days to keep");
    case Field::entries: return l10n::localized(textDomain, "Maximum entries");
    case Field::megabytes: return l10n::localized(textDomain, "Maximum MB");
    case Field::imageDays: return l10n::localized(textDomain, "Days to keep images");
  }
  return {};
}

std::array<std::string, ClipboardPane::fieldCount> ClipboardPane::fieldTexts() const {
  std::array<std::string, fieldCount> texts;
  const auto values = shown(settings_.retention());
  for (std::size_t i = 0; i < fieldCount; ++i) texts[i] = std::to_string(values[i]);
  return texts;
}

std::array<std::string, ClipboardPane::fieldCount> ClipboardPane::ceilingNotes() const {
  std::array<std::string, fieldCount> notes;
  const auto values = shown(settings_.retentionLimit());
  for (std::size_t i = 0; i < fieldCount; ++i) {
    notes[i] = l10n::localizedFormat(textDomain, "at most %lld", {static_cast<long long>(values[i])});
  }
  return notes;
}

void ClipboardPane::measureUsage(std::function<void(std::string)> show) const {
  if (!show) return;
  if (!usage_) {
    show(usageLine(std::nullopt));
    return;
  }
  // The answer owns show, as the measure may land after this call returns. It does not capture
  // this, because usageLine is static, so it does not need the pane to be alive.
  usage_([show = std::move(show)](std::optional<ClipboardUsage> measured) { show(usageLine(measured)); });
}

std::string ClipboardPane::usageLine(const std::optional<ClipboardUsage>& now) {
  if (!now) return l10n::localized(textDomain, "history unavailable");
  // Divided as floating point to keep the tenths that the whole-number fields drop: 48,400,000
  // bytes give 48.4.
  const auto megabytes = static_cast<double>(now->bytes) / static_cast<double>(bytesPerMegabyte);
  // The decimal mark the language writes ("48,4" in Ukrainian): the catalog's last character.
  std::string amount = fmt::format("{:.1f}", megabytes);
  const std::string mark = l10n::localized(textDomain, "decimal mark: .");
  // Only the last byte of the translated text is used, so the mark must be a single-byte
  // character; a text ending in a comma turns 48.4 into 48,4.
  if (const auto dot = amount.find('.'); dot != std::string::npos && !mark.empty()) amount[dot] = mark.back();
  return l10n::localizedCount(textDomain, "now: %lld entry, %@ MB", "now: %lld entries, %@ MB",
                              static_cast<long long>(now->items), {amount});
}

std::array<std::string, ClipboardPane::fieldCount> ClipboardPane::apply(
    const std::array<std::string, fieldCount>& texts) {
  // Starting from the stored policy is what lets a field that does not parse keep its value.
  auto policy = settings_.retention();
  const auto value = [&](Field field) { return parseInteger(texts[static_cast<std::size_t>(field)]); };
  if (const auto days = value(Field::days)) policy.maxAgeDays = *days;
  if (const auto entries = value(Field::entries)) policy.maxItems = *entries;
  if (const auto megabytes = value(Field::megabytes)) policy.maxBytes = bytes(*megabytes);
  if (const auto days = value(Field::imageDays)) policy.maxImageAgeDays = *days;
  // The tombstone lifetime has no field; each apply sets it to the limit's value, whatever was
  // stored.
  policy.tombstoneTTLDays = settings_.retentionLimit().tombstoneTTLDays;
  settings_.setRetention(policy);
  // Read again instead of passing policy, because the settings clamp what they store.
  if (applyRetention_) applyRetention_(settings_.retention());
  if (onChange_) onChange_();
  return fieldTexts();
}

void ClipboardPane::chooseEngine(std::string_view raw) {
  // An unknown name leaves before anything is stored or reported.
  const auto engine = searchEngine(raw);
  if (!engine) return;
  settings_.setSearchEngine(*engine);
  if (onChange_) onChange_();
}

std::optional<std::int64_t> ClipboardPane::parseInteger(std::string_view text) noexcept {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  // The sign is taken off by hand, because from_chars accepts no plus, and no minus for an
  // unsigned type. A second sign, as in "+-5", then fails the digit check.
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A sign alone is no number.
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Parse the magnitude unsigned so that the most negative value fits too.
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // All characters are digits by now, so an error here means a magnitude beyond 64 unsigned bits.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr auto maximum = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > maximum + 1) return std::nullopt;
    // The magnitude 9223372036854775808 does not fit the signed type, so it cannot be converted
    // and negated like the others; the minimum is returned directly.
    if (magnitude == maximum + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > maximum) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::int64_t ClipboardPane::bytes(std::int64_t megabytes) noexcept {
  constexpr auto maximum = std::numeric_limits<std::int64_t>::max();
  constexpr auto minimum = std::numeric_limits<std::int64_t>::min();
  // Compared by division before multiplying, since signed overflow is undefined. The largest value
  // that still multiplies is 9,223,372,036,854; one more gives the maximum.
  if (megabytes > maximum / bytesPerMegabyte) return maximum;
  if (megabytes < minimum / bytesPerMegabyte) return minimum;
  return megabytes * bytesPerMegabyte;
}

}  // namespace morvelt::app
