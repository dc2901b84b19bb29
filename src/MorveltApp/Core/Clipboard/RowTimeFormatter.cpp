/*
 * Phrases a moment as a time of day, a word for yesterday, or a day and month, using ICU objects
 * prepared in the constructor. The constructor also fixes which calendar days count as today and
 * yesterday, so a formatter kept past midnight goes on comparing with the old days. Each piece may
 * be missing after an ICU failure, and formatting then falls back or gives an empty string.
 */
#include "MorveltApp/Core/Clipboard/RowTimeFormatter.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <optional>

namespace morvelt::app {
namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The calendar day of a moment: era, extended year and day of the year.
struct Day {
  std::int32_t era = 0;
  std::int32_t year = 0;
  std::int32_t day = 0;
  friend bool operator==(const Day&, const Day&) = default;
};

// Moves the shared calendar to the moment, so its earlier time is lost. ICU calls do nothing once
// the status holds a failure, which lets the single check at the end cover them all.
std::optional<Day> dayOf(icu::Calendar& calendar, UDate moment, std::int32_t shiftDays = 0) {
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(moment, status);
  // Adding to the date steps by calendar day, not by 24 hours, so a day lengthened or shortened by
  // a clock change still gives the right neighbour.
  if (shiftDays != 0) calendar.add(UCAL_DATE, shiftDays, status);
  Day d{calendar.get(UCAL_ERA, status), calendar.get(UCAL_EXTENDED_YEAR, status),
        calendar.get(UCAL_DAY_OF_YEAR, status)};
  if (U_FAILURE(status)) return std::nullopt;
  return d;
}

}  // namespace

struct RowTimeFormatter::Parts {
  std::unique_ptr<icu::Calendar> calendar;
  std::unique_ptr<icu::DateFormat> timeOfDay;
  std::unique_ptr<icu::SimpleDateFormat> dayAndMonth;
  std::optional<Day> today;
  std::optional<Day> yesterday;
  std::string yesterdayText;  // empty when ICU has no word for it
};

RowTimeFormatter::RowTimeFormatter(const std::string& locale, const std::string& timeZone, std::int64_t nowMS)
    : parts_(std::make_unique<Parts>()) {
  const icu::Locale language(locale.c_str());
  std::unique_ptr<icu::TimeZone> zone(timeZone.empty()
                                          ? icu::TimeZone::createDefault()
                                          : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone it is given; the clone leaves the original usable for
  // the formatters below.
  parts_->calendar.reset(icu::Calendar::createInstance(zone->clone(), language, status));
  if (U_FAILURE(status)) parts_->calendar.reset();
  if (!parts_->calendar) return;
  const auto moment = static_cast<UDate>(nowMS);
  parts_->today = dayOf(*parts_->calendar, moment);
  parts_->yesterday = dayOf(*parts_->calendar, moment, -1);

  parts_->timeOfDay.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, language));
  if (parts_->timeOfDay) parts_->timeOfDay->setTimeZone(*zone);

  // The status is reset before each independent part, since an earlier failure would make the
  // following ICU calls do nothing.
  status = U_ZERO_ERROR;
  icu::RelativeDateTimeFormatter relative(language, nullptr, UDAT_STYLE_LONG,
                                          UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString out;
    relative.format(UDAT_DIRECTION_LAST, UDAT_ABSOLUTE_DAY, out, status);
    if (U_SUCCESS(status)) parts_->yesterdayText = utf8(out);
  }

  status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> patterns(
      icu::DateTimePatternGenerator::createInstance(language, status));
  // Leaving here costs the day and month alone: the calendar, the time of day and the yesterday
  // word are already in place.
  if (U_FAILURE(status) || !patterns) return;
  // "dMMM" names the wanted fields, not their layout; the generator picks the order and
  // punctuation the language uses. No year is asked for, so rows from different years can read the
  // same.
  const icu::UnicodeString pattern = patterns->getBestPattern(icu::UnicodeString("dMMM"), status);
  if (U_FAILURE(status)) return;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, language, status);
  if (U_FAILURE(status)) return;
  format->setTimeZone(*zone);
  parts_->dayAndMonth = std::move(format);
}

RowTimeFormatter::~RowTimeFormatter() = default;

std::string RowTimeFormatter::format(std::int64_t createdAtMS) const {
  if (!parts_->calendar) return {};
  const auto created = static_cast<UDate>(createdAtMS);
  const auto day = dayOf(*parts_->calendar, created);
  icu::UnicodeString out;
  // Two empty optionals compare equal, so without the first test a day that failed to compute
  // would match a today that failed as well.
  if (day && day == parts_->today) {
    if (!parts_->timeOfDay) return {};
    parts_->timeOfDay->format(created, out);
    return utf8(out);
  }
  // Without a word for yesterday the row falls through to day and month, as do older rows and
  // those dated after today.
  if (day && day == parts_->yesterday && !parts_->yesterdayText.empty()) return parts_->yesterdayText;
  if (!parts_->dayAndMonth) return {};
  parts_->dayAndMonth->format(created, out);
  return utf8(out);
}

}  // namespace morvelt::app
