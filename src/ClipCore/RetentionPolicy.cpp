/*
 * Bounds the user's retention limits, turns an age in days into a moment in time, and carries the
 * limits to and from JSON. Reading checks that the values are integers but not their range, so a
 * policy just read can hold zero or negative limits until clamped is applied. RetentionSweeper
 * passes tombstoneTTLDays through cutoff to choose the tombstones to purge.
 */
#include "ClipCore/RetentionPolicy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace morvelt::clip {
namespace {

// A missing key throws from at(). 5000.0 reads as 5000, while 2.5 falls through to the type error.
std::int64_t requiredInteger(const nlohmann::json& j, const char* key) {
  const auto& value = j.at(key);
  if (value.is_number_float()) {
    // A number written with a fraction still reads as an integer when it is a whole one.
    const double d = value.get<double>();
    // Casting a double outside the 64-bit range is undefined, so the bounds sit just inside it;
    // they also turn away infinities.
    if (std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
  }
  if (!value.is_number_integer()) {
    throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" must be an integer", &j);
  }
  return value.get<std::int64_t>();
}

}  // namespace

std::int64_t RetentionPolicy::cutoff(std::int64_t at, std::int64_t days) noexcept {
  constexpr std::int64_t dayMilliseconds = 86'400'000;
  std::int64_t span = 0;
  std::int64_t result = 0;
  if (__builtin_mul_overflow(days, dayMilliseconds, &span) || __builtin_sub_overflow(at, span, &result)) {
    // The sign of days tells which end was passed, whichever of the two steps overflowed.
    return days > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return result;
}

// The ceiling is applied last, so it wins even when it lies below a floor. With a ceiling of 5000,
// maxItems 0 becomes 1 and 9000 becomes 5000.
RetentionPolicy RetentionPolicy::clamped(const RetentionPolicy& ceiling) const noexcept {
  RetentionPolicy out;
  out.maxAgeDays = std::min(ceiling.maxAgeDays, std::max(maxAgeDays, floorDays));
  out.maxItems = std::min(ceiling.maxItems, std::max(maxItems, floorItems));
  out.maxBytes = std::min(ceiling.maxBytes, std::max(maxBytes, floorBytes));
  out.maxImageAgeDays = std::min(ceiling.maxImageAgeDays, std::max(maxImageAgeDays, floorDays));
  out.tombstoneTTLDays = ceiling.tombstoneTTLDays;
  return out;
}

void to_json(nlohmann::json& j, const RetentionPolicy& p) {
  j = nlohmann::json{{"maxAgeDays", p.maxAgeDays},
                     {"maxItems", p.maxItems},
                     {"maxBytes", p.maxBytes},
                     {"maxImageAgeDays", p.maxImageAgeDays},
                     {"tombstoneTTLDays", p.tombstoneTTLDays}};
}

void from_json(const nlohmann::json& j, RetentionPolicy& p) {
  if (!j.is_object()) throw nlohmann::json::type_error::create(302, "a retention policy must be an object", &j);
  // Filled separately so that p keeps its old values when a field throws.
  RetentionPolicy out;
  out.maxAgeDays = requiredInteger(j, "maxAgeDays");
  out.maxItems = requiredInteger(j, "maxItems");
  out.maxBytes = requiredInteger(j, "maxBytes");
  out.maxImageAgeDays = requiredInteger(j, "maxImageAgeDays");
  out.tombstoneTTLDays = requiredInteger(j, "tombstoneTTLDays");
  p = out;
}

}  // namespace morvelt::clip
