/*
 * Answers every lookup from two constant tables: one pairs an identifier with its language, the
 * other lists identifiers in rank order. Both are scanned from the front with exact string
 * comparison, so an unlisted identifier finds no language and takes the rank after the last entry.
 */
#include "LayoutCore/InputSourceID.h"

#include <array>
#include <utility>

namespace morvelt::layout::InputSourceID {
namespace {

constexpr std::array<std::pair<std::string_view, LanguageTag>, 8> kLanguages{{
    {ukrainianModern, LanguageTag::uk},
    {ukrainianLegacy, LanguageTag::uk},
    {ukrainianQWERTY, LanguageTag::uk},
    {russianPC, LanguageTag::ru},
    {russianMac, LanguageTag::ru},
    {russianPhonetic, LanguageTag::ru},
    {us, LanguageTag::en},
    {abc, LanguageTag::en},
}};

constexpr std::array<std::string_view, 8> kPreference{
    us, abc, russianPC, ukrainianModern, russianMac, ukrainianLegacy, russianPhonetic, ukrainianQWERTY};

}  // namespace

std::optional<LanguageTag> language(std::string_view identifier) noexcept {
  for (const auto& [id, tag] : kLanguages) {
    if (id == identifier) return tag;
  }
  return std::nullopt;
}

const std::set<std::string, std::less<>>& known() {
  static const std::set<std::string, std::less<>> all = [] {
    std::set<std::string, std::less<>> s;
    for (const auto& [id, tag] : kLanguages) s.emplace(id);
    // Added by hand because it has no row in kLanguages: it is known, yet language() gives nothing
    // for it.
    s.emplace(belarusian);
    return s;
  }();
  return all;
}

int preferenceRank(std::string_view identifier) noexcept {
  for (std::size_t i = 0; i < kPreference.size(); ++i) {
    if (kPreference[i] == identifier) return static_cast<int>(i);
  }
  return static_cast<int>(kPreference.size());
}

bool preferredBefore(std::string_view a, std::string_view b) noexcept {
  const int ra = preferenceRank(a);
  const int rb = preferenceRank(b);
  if (ra != rb) return ra < rb;
  // Reached on equal ranks, in practice two unlisted identifiers at rank 8, which keeps sorting
  // deterministic.
  return a < b;
}

}  // namespace morvelt::layout::InputSourceID
