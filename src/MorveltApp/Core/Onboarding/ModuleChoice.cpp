/*
 * Writes a module choice as a bare JSON number and reads it back unchanged, so an empty choice
 * stays empty until sanitised() is applied.
 */
#include "MorveltApp/Core/Onboarding/ModuleChoice.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace morvelt::app {

void to_json(nlohmann::json& j, ModuleChoice choice) { j = choice.rawValue; }

void from_json(const nlohmann::json& j, ModuleChoice& choice) {
  // An unsigned number above the signed maximum would wrap to a negative one; it ends at the
  // exception instead.
  if (j.is_number_integer() &&
      !(j.is_number_unsigned() &&
        j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
    choice = ModuleChoice(j.get<std::int64_t>());
    return;
  }
  if (j.is_number_float()) {
    // A whole number written with a fraction ("3.0") is still one.
    const double d = j.get<double>();
    // NaN fails the first test and infinity the bounds, which lie within the 64-bit range, so the
    // cast is defined.
    if (std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) {
      choice = ModuleChoice(static_cast<std::int64_t>(d));
      return;
    }
  }
  throw nlohmann::json::type_error::create(302, "a module choice must be a whole number", &j);
}

}  // namespace morvelt::app
