#pragma once
// The languages the engine models.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace morvelt::layout {

enum class LanguageTag : std::uint8_t { uk, ru, en };

inline constexpr std::array<LanguageTag, 3> allLanguageTags{LanguageTag::uk, LanguageTag::ru, LanguageTag::en};

constexpr std::string_view rawValue(LanguageTag tag) noexcept {
  switch (tag) {
    case LanguageTag::uk: return "uk";
    case LanguageTag::ru: return "ru";
    case LanguageTag::en: return "en";
  }
  return "";
}

// Exactly "uk", "ru" or "en" (case-sensitive); nothing otherwise.
constexpr std::optional<LanguageTag> languageTag(std::string_view raw) noexcept {
  for (LanguageTag tag : allLanguageTags) {
    if (rawValue(tag) == raw) return tag;
  }
  return std::nullopt;
}

// JSON: the raw string; any other string fails to decode.
void to_json(nlohmann::json& j, LanguageTag tag);
void from_json(const nlohmann::json& j, LanguageTag& tag);

}  // namespace morvelt::layout
