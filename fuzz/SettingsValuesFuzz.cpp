// The settings values the engines read back from the user's settings: the correction level
// ("aggressiveness.v1") and the retention limits ("retention.v1"), from any text. A value
// that reads writes back to a text that reads as the same value.

#include <nlohmann/json.hpp>

#include "ClipCore/RetentionPolicy.h"
#include "FuzzInput.h"
#include "LayoutCore/AggressivenessLevel.h"

using namespace morvelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text(data, size);
  if (const auto level = layout::AggressivenessLevel::fromJsonText(text)) {
    const auto again = layout::AggressivenessLevel::fromJsonText(level->toJsonText());
    fuzz::require(again.has_value() && *again == *level, "a level reads back as itself");
    (void)level->title();
  }
  const auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return 0;
  try {
    const auto policy = parsed.get<clip::RetentionPolicy>();
    (void)policy.clamped(clip::RetentionPolicy());
    (void)clip::RetentionPolicy::cutoff(1'700'000'000'000, policy.maxAgeDays);
    const nlohmann::json written = policy;
    fuzz::require(written.get<clip::RetentionPolicy>() == policy, "retention limits read back as themselves");
  } catch (const nlohmann::json::exception&) {
    // Not retention limits: the settings keep their defaults.
  }
  return 0;
}
