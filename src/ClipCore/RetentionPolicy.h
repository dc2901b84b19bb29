#pragma once
// The user's retention limits for the clipboard history (setting "retention.v1").

#include <cstdint>
#include <ostream>

#include <nlohmann/json_fwd.hpp>

namespace morvelt::clip {

struct RetentionPolicy {
  static constexpr std::int64_t floorDays = 1;
  static constexpr std::int64_t floorItems = 1;
  static constexpr std::int64_t floorBytes = 1'000'000;

  std::int64_t maxAgeDays = 90;
  std::int64_t maxItems = 5000;
  std::int64_t maxBytes = 524'288'000;
  std::int64_t maxImageAgeDays = 14;
  std::int64_t tombstoneTTLDays = 30;

  // Each value floored, then capped by the ceiling; the tombstone time is the ceiling's.
  [[nodiscard]] RetentionPolicy clamped(const RetentionPolicy& ceiling) const noexcept;

  // The moment `days` days before `at` (milliseconds since 1970). A span beyond the 64-bit
  // range gives the earliest moment (nothing is that old), or the latest for negative days.
  static std::int64_t cutoff(std::int64_t at, std::int64_t days) noexcept;

  friend bool operator==(const RetentionPolicy&, const RetentionPolicy&) = default;
  friend std::ostream& operator<<(std::ostream& os, const RetentionPolicy& p) {
    return os << "RetentionPolicy(" << p.maxAgeDays << "d, " << p.maxItems << " items, " << p.maxBytes << " B, "
              << p.maxImageAgeDays << "d images, " << p.tombstoneTTLDays << "d tombstones)";
  }
};

// JSON: {"maxAgeDays", "maxItems", "maxBytes", "maxImageAgeDays", "tombstoneTTLDays"}, all
// integers and all required.
void to_json(nlohmann::json& j, const RetentionPolicy& policy);
void from_json(const nlohmann::json& j, RetentionPolicy& policy);

}  // namespace morvelt::clip
