/*
 * Renders a chord as text, converts its modifiers to event flags, and carries it to and from JSON
 * and into hash tables. The three text forms share one key-name table and differ in their symbols
 * and in which modifier is called Ctrl. Reading goes through from_json, which throws on bad data;
 * fromJson wraps it and turns the exception into an empty result.
 */
#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"

#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

namespace morvelt::app {
namespace {

// Ctrl, Alt, Shift, Super: the Linux names in the order they are shown.
std::string linuxChord(bool ctrl, bool alt, bool shift, bool super, std::uint16_t keyCode) {
  std::string out;
  for (const auto& [on, name] :
       {std::pair{ctrl, "Ctrl+"}, std::pair{alt, "Alt+"}, std::pair{shift, "Shift+"}, std::pair{super, "Super+"}}) {
    if (on) out += name;
  }
  out += HotkeyBinding::keyName(keyCode);
  return out;
}

// A whole number in 0...max, also when written with a zero fraction ("40.0").
std::uint64_t requiredUnsigned(const nlohmann::json& j, const char* key, std::uint64_t max) {
  // A missing member throws here.
  const auto& value = j.at(key);
  // The parser stores non-negative whole numbers as unsigned, so a parsed -1 skips both value
  // branches and ends in the range error.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= max) return n;
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    // 40.0 passes, 40.5 fails the trunc test, and NaN and infinity fail the comparisons. The range
    // is tested before the cast, because casting a double that the integer type cannot hold is
    // undefined.
    if (std::trunc(d) == d && d >= 0 && d <= static_cast<double>(max)) return static_cast<std::uint64_t>(d);
  } else if (!value.is_number_integer()) {
    throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" must be a number", &j);
  }
  throw nlohmann::json::out_of_range::create(406, std::string("\"") + key + "\" is out of range", &j);
}

}  // namespace

std::string HotkeyBinding::display() const {
  std::string out;
  if ((carbonModifiers & control) != 0) out += "⌃";
  if ((carbonModifiers & option) != 0) out += "⌥";
  if ((carbonModifiers & shift) != 0) out += "⇧";
  if ((carbonModifiers & command) != 0) out += "⌘";
  out += keyName(keyCode);
  return out;
}

std::string HotkeyBinding::globalDisplay() const {
  return linuxChord((carbonModifiers & control) != 0, (carbonModifiers & option) != 0, (carbonModifiers & shift) != 0,
                    (carbonModifiers & command) != 0, keyCode);
}

// Command and Control change places against globalDisplay: Command-Return, 0x100 with key 36,
// reads Ctrl+↩ here and Super+↩ there.
std::string HotkeyBinding::windowDisplay() const {
  return linuxChord((carbonModifiers & command) != 0, (carbonModifiers & option) != 0, (carbonModifiers & shift) != 0,
                    (carbonModifiers & control) != 0, keyCode);
}

// The two encodings order the modifiers differently, so each bit is mapped on its own: 0x1800,
// Control and Option, gives 0xC0000.
std::uint32_t HotkeyBinding::cocoaModifiers() const noexcept {
  std::uint32_t flags = 0;
  if ((carbonModifiers & control) != 0) flags |= 0x40000;
  if ((carbonModifiers & option) != 0) flags |= 0x80000;
  if ((carbonModifiers & shift) != 0) flags |= 0x20000;
  if ((carbonModifiers & command) != 0) flags |= 0x100000;
  return flags;
}

// Built once, on the first call. The views point at string literals, so names handed out stay
// valid for the whole run.
const std::map<std::uint16_t, std::string_view>& HotkeyBinding::ansi() {
  // clang-format off
  static const std::map<std::uint16_t, std::string_view> table{
      // Letters
      {0, "A"}, {11, "B"}, {8, "C"}, {2, "D"}, {14, "E"}, {3, "F"}, {5, "G"}, {4, "H"}, {34, "I"},
      {38, "J"}, {40, "K"}, {37, "L"}, {46, "M"}, {45, "N"}, {31, "O"}, {35, "P"}, {12, "Q"}, {15, "R"},
      {1, "S"}, {17, "T"}, {32, "U"}, {9, "V"}, {13, "W"}, {7, "X"}, {16, "Y"}, {6, "Z"},
      // Digits
      {29, "0"}, {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {23, "5"}, {22, "6"}, {26, "7"}, {28, "8"},
      {25, "9"},
      // Punctuation
      {27, "-"}, {24, "="}, {33, "["}, {30, "]"}, {41, ";"}, {39, "'"}, {43, ","}, {47, "."}, {44, "/"},
      {42, "\\"}, {50, "`"},
      // Space
      {49, "Space"},
      // Editing and navigation
      {36, "↩"}, {76, "⌤"}, {48, "⇥"}, {51, "⌫"}, {117, "⌦"}, {53, "⎋"}, {123, "←"}, {124, "→"},
      {125, "↓"}, {126, "↑"}, {115, "↖"}, {119, "↘"}, {116, "⇞"}, {121, "⇟"},
      // Function keys
      {122, "F1"}, {120, "F2"}, {99, "F3"}, {118, "F4"}, {96, "F5"}, {97, "F6"}, {98, "F7"}, {100, "F8"},
      {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"},
  };
  // clang-format on
  return table;
}

std::string_view HotkeyBinding::keyName(std::uint16_t keyCode) {
  const auto& table = ansi();
  const auto found = table.find(keyCode);
  return found == table.end() ? std::string_view("?") : found->second;
}

// Catching here is what keeps noexcept true: an exception leaving this function would end the
// program.
std::optional<HotkeyBinding> HotkeyBinding::fromJson(const nlohmann::json& j) noexcept {
  try {
    return j.get<HotkeyBinding>();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void to_json(nlohmann::json& j, const HotkeyBinding& binding) {
  j = nlohmann::json{{"keyCode", binding.keyCode}, {"carbonModifiers", binding.carbonModifiers}};
}

void from_json(const nlohmann::json& j, HotkeyBinding& binding) {
  if (!j.is_object()) throw nlohmann::json::type_error::create(302, "a chord must be an object", &j);
  // Both members are read before binding is assigned, so a throw leaves the target as it was. The
  // limits are those of the fields, so the casts below lose nothing: 65536 as keyCode throws
  // instead of wrapping to 0.
  const auto keyCode = requiredUnsigned(j, "keyCode", std::numeric_limits<std::uint16_t>::max());
  const auto modifiers = requiredUnsigned(j, "carbonModifiers", std::numeric_limits<std::uint32_t>::max());
  binding = HotkeyBinding(static_cast<std::uint16_t>(keyCode), static_cast<std::uint32_t>(modifiers));
}

}  // namespace morvelt::app

std::size_t std::hash<morvelt::app::HotkeyBinding>::operator()(
    const morvelt::app::HotkeyBinding& binding) const noexcept {
  // Modifier bits go in unmasked, in step with equality, which also compares the bits beyond the
  // four modifiers.
  std::size_t seed = std::hash<std::uint16_t>{}(binding.keyCode);
  seed ^= std::hash<std::uint32_t>{}(binding.carbonModifiers) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}
