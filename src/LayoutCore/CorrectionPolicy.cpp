#include "LayoutCore/CorrectionPolicy.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "LayoutCore/AggressivenessLevel.h"
#include "Platform/Base/Localization.h"

namespace morvelt::layout {
namespace {

using json = nlohmann::json;

[[noreturn]] void wrongType(const json& j, const char* what) { throw json::type_error::create(302, what, &j); }

double number(const json& object, const char* key) {
  const json& v = object.at(key);
  if (!v.is_number()) wrongType(v, "expected a number");
  return v.get<double>();
}

// A whole number, given as an integer or as a number with no fraction.
std::int64_t integer(const json& object, const char* key) {
  const json& v = object.at(key);
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
  }
  wrongType(v, "expected an integer");
}

}  // namespace

void to_json(json& j, const CorrectionPolicy& policy) {
  j = json{{"margin", policy.margin}, {"contextMargin", policy.contextMargin}, {"minimumLength", policy.minimumLength}};
}

void from_json(const json& j, CorrectionPolicy& policy) {
  if (!j.is_object()) wrongType(j, "expected an object");
  CorrectionPolicy read;
  read.margin = number(j, "margin");
  read.contextMargin = number(j, "contextMargin");
  read.minimumLength = integer(j, "minimumLength");
  policy = read;
}

void to_json(json& j, LexiconVeto veto) { j = std::string(rawValue(veto)); }

void from_json(const json& j, LexiconVeto& veto) {
  if (!j.is_string()) wrongType(j, "expected a string");
  const auto parsed = lexiconVeto(j.get_ref<const std::string&>());
  if (!parsed) throw json::other_error::create(501, "unknown lexicon veto", &j);
  veto = *parsed;
}

// MARK: - AggressivenessLevel

const AggressivenessLevel& AggressivenessLevel::manual() {
  static const AggressivenessLevel level{
      "manual", {1.5, 0.3, 2}, std::nullopt, CommitTriggers{}, LexiconVeto::targetIsNotAWord};
  return level;
}

const AggressivenessLevel& AggressivenessLevel::cautious() {
  static const AggressivenessLevel level{
      "cautious", {2.0, 0.3, 2}, std::nullopt, CommitTriggers::whitespace, LexiconVeto::targetIsNotAWord};
  return level;
}

const AggressivenessLevel& AggressivenessLevel::balanced() {
  static const AggressivenessLevel level{
      "balanced", {1.5, 0.3, 2}, 1.5, CommitTriggers::whitespace, LexiconVeto::targetIsNotAWord};
  return level;
}

const AggressivenessLevel& AggressivenessLevel::eager() {
  static const AggressivenessLevel level{"eager",
                                         {1.0, 0.3, 2},
                                         1.0,
                                         CommitTriggers{CommitTriggers::whitespace, CommitTriggers::punctuation},
                                         LexiconVeto::targetIsNotAWord};
  return level;
}

const std::vector<AggressivenessLevel>& AggressivenessLevel::all() {
  static const std::vector<AggressivenessLevel> levels{manual(), cautious(), balanced(), eager()};
  return levels;
}

const AggressivenessLevel& AggressivenessLevel::defaultLevel() {
  static const AggressivenessLevel level = manual();
  return level;
}

std::string AggressivenessLevel::title() const { return l10n::localized("Morvelt_LayoutCore", id.c_str()); }

std::string AggressivenessLevel::toJsonText() const { return json(*this).dump(); }

std::optional<AggressivenessLevel> AggressivenessLevel::fromJsonText(std::string_view text) {
  const json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::nullopt;
  try {
    return parsed.get<AggressivenessLevel>();
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

void to_json(json& j, const AggressivenessLevel& level) {
  j = json::object();
  j["id"] = level.id;
  j["policy"] = level.policy;
  if (level.autoApplyMargin) j["autoApplyMargin"] = *level.autoApplyMargin;
  j["commitTriggers"] = level.commitTriggers.rawValue;
  j["lexiconVeto"] = level.lexiconVeto;
}

void from_json(const json& j, AggressivenessLevel& level) {
  if (!j.is_object()) wrongType(j, "expected an object");
  AggressivenessLevel read;
  const json& id = j.at("id");
  if (!id.is_string()) wrongType(id, "expected a string");
  read.id = id.get<std::string>();
  read.policy = j.at("policy").get<CorrectionPolicy>();
  if (const auto it = j.find("autoApplyMargin"); it != j.end() && !it->is_null()) {
    if (!it->is_number()) wrongType(*it, "expected a number");
    read.autoApplyMargin = it->get<double>();
  }
  const std::int64_t triggers = integer(j, "commitTriggers");
  if (triggers < 0 || triggers > std::numeric_limits<std::uint8_t>::max()) {
    throw json::out_of_range::create(406, "commit triggers out of range", &j);
  }
  read.commitTriggers = CommitTriggers(static_cast<std::uint8_t>(triggers));
  read.lexiconVeto = j.at("lexiconVeto").get<LexiconVeto>();
  level = std::move(read);
}

}  // namespace morvelt::layout
