/*
 * Converts key strokes and language tags to and from JSON, reporting bad input by exception.
 */
#include "LayoutCore/KeyStroke.h"

#include <nlohmann/json.hpp>

#include "LayoutCore/LanguageTag.h"

namespace morvelt::layout {

void to_json(nlohmann::json& j, const KeyStroke& stroke) {
  j = nlohmann::json{{"keyCode", stroke.keyCode}, {"modState", stroke.modState}};
}

void from_json(const nlohmann::json& j, KeyStroke& stroke) {
  // at() throws on a missing member, where operator[] would not report it.
  stroke.keyCode = j.at("keyCode").get<std::uint16_t>();
  stroke.modState = j.at("modState").get<std::uint8_t>();
}

void to_json(nlohmann::json& j, LanguageTag tag) { j = std::string(rawValue(tag)); }

void from_json(const nlohmann::json& j, LanguageTag& tag) {
  const auto parsed = languageTag(j.get<std::string>());
  // Uses the library's own exception type, so one handler covers this and its built-in conversion
  // errors.
  if (!parsed) throw nlohmann::json::type_error::create(302, "unknown language tag", &j);
  tag = *parsed;
}

}  // namespace morvelt::layout
