#pragma once
// A correction level: the preset that decides how eager the engine is.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "LayoutCore/CorrectionPolicy.h"

namespace morvelt::layout {

struct AggressivenessLevel {
  // The level's identifier; also the key of its title in the module's catalog.
  std::string id;
  CorrectionPolicy policy;
  // The least margin at which a live correction is applied without asking; absent: never.
  std::optional<double> autoApplyMargin;
  CommitTriggers commitTriggers;
  LexiconVeto lexiconVeto = LexiconVeto::targetIsNotAWord;

  // The presets: manual, cautious, balanced, eager.
  static const AggressivenessLevel& manual();
  static const AggressivenessLevel& cautious();
  static const AggressivenessLevel& balanced();
  static const AggressivenessLevel& eager();
  // The four presets in menu order.
  static const std::vector<AggressivenessLevel>& all();
  // The engine's default level: manual (the application's own default is balanced).
  static const AggressivenessLevel& defaultLevel();

  // The localised title: the catalog entry for `id`, or `id` itself.
  [[nodiscard]] std::string title() const;
  [[nodiscard]] std::string name() const { return title(); }

  // True when an auto-apply margin is set and the margin reaches it (inclusive).
  [[nodiscard]] bool appliesAutomatically(double margin) const noexcept {
    return autoApplyMargin.has_value() && *autoApplyMargin <= margin;
  }

  // The settings value "aggressiveness.v1": the JSON text of a level, and reading it back
  // (nothing when the text is not a valid level).
  [[nodiscard]] std::string toJsonText() const;
  [[nodiscard]] static std::optional<AggressivenessLevel> fromJsonText(std::string_view text);

  friend bool operator==(const AggressivenessLevel&, const AggressivenessLevel&) = default;
};

// JSON: {"id", "policy", "autoApplyMargin" (only when present), "commitTriggers" (0..255),
// "lexiconVeto"}; every key but "autoApplyMargin" is required; other keys are ignored.
// Decoding throws nlohmann::json::exception on a missing key or a wrong value.
void to_json(nlohmann::json& j, const AggressivenessLevel& level);
void from_json(const nlohmann::json& j, AggressivenessLevel& level);

}  // namespace morvelt::layout
