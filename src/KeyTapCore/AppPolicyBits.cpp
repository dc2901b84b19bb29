#include "KeyTapCore/AppPolicyBits.h"

#include <nlohmann/json.hpp>

namespace morvelt::keytap {

void to_json(nlohmann::json& j, AppPolicyBits bits) { j = bits.rawValue; }

void from_json(const nlohmann::json& j, AppPolicyBits& bits) {
  if (!j.is_number_integer()) throw nlohmann::json::type_error::create(302, "policy bits must be an integer", &j);
  const auto value = j.get<std::int64_t>();
  if (value < 0 || value > 255) throw nlohmann::json::out_of_range::create(406, "policy bits must be 0 to 255", &j);
  bits = AppPolicyBits(static_cast<std::uint8_t>(value));
}

}  // namespace morvelt::keytap
