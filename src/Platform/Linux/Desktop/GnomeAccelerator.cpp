#include "Platform/Linux/Desktop/GnomeAccelerator.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace morvelt::linux_desktop {
namespace {

constexpr std::uint32_t kCommand = 0x100;
constexpr std::uint32_t kShift = 0x200;
constexpr std::uint32_t kOption = 0x800;
constexpr std::uint32_t kControl = 0x1000;

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

struct Named {
  std::string_view name;
  std::uint16_t keyCode;
};

// Key names as GTK writes them, by the virtual key code of their place on a US keyboard.
constexpr Named kKeys[] = {
    {"a", 0},
    {"b", 11},
    {"c", 8},
    {"d", 2},
    {"e", 14},
    {"f", 3},
    {"g", 5},
    {"h", 4},
    {"i", 34},
    {"j", 38},
    {"k", 40},
    {"l", 37},
    {"m", 46},
    {"n", 45},
    {"o", 31},
    {"p", 35},
    {"q", 12},
    {"r", 15},
    {"s", 1},
    {"t", 17},
    {"u", 32},
    {"v", 9},
    {"w", 13},
    {"x", 7},
    {"y", 16},
    {"z", 6},
    {"0", 29},
    {"1", 18},
    {"2", 19},
    {"3", 20},
    {"4", 21},
    {"5", 23},
    {"6", 22},
    {"7", 26},
    {"8", 28},
    {"9", 25},
    {"minus", 27},
    {"equal", 24},
    {"bracketleft", 33},
    {"bracketright", 30},
    {"semicolon", 41},
    {"apostrophe", 39},
    {"comma", 43},
    {"period", 47},
    {"slash", 44},
    {"backslash", 42},
    {"grave", 50},
    {"Above_Tab", 50},
    {"space", 49},
    {"Return", 36},
    {"KP_Enter", 76},
    {"Tab", 48},
    {"ISO_Left_Tab", 48},
    {"BackSpace", 51},
    {"Delete", 117},
    {"Escape", 53},
    {"Left", 123},
    {"Right", 124},
    {"Down", 125},
    {"Up", 126},
    {"Home", 115},
    {"End", 119},
    {"Page_Up", 116},
    {"Prior", 116},
    {"Page_Down", 121},
    {"Next", 121},
    {"Insert", 114},
    {"F1", 122},
    {"F2", 120},
    {"F3", 99},
    {"F4", 118},
    {"F5", 96},
    {"F6", 97},
    {"F7", 98},
    {"F8", 100},
    {"F9", 101},
    {"F10", 109},
    {"F11", 103},
    {"F12", 111},
};

std::optional<std::uint32_t> modifierOf(std::string_view name) {
  if (sameName(name, "Shift")) return kShift;
  if (sameName(name, "Control") || sameName(name, "Ctrl") || sameName(name, "Ctl") || sameName(name, "Primary")) {
    return kControl;
  }
  if (sameName(name, "Alt") || sameName(name, "Mod1")) return kOption;
  if (sameName(name, "Super") || sameName(name, "Mod4")) return kCommand;
  return std::nullopt;
}

}  // namespace

std::optional<std::uint16_t> GnomeAccelerator::keyCodeOf(std::string_view keyName) {
  for (const Named& k : kKeys) {
    if (sameName(k.name, keyName)) return k.keyCode;
  }
  return std::nullopt;
}

std::optional<GnomeAccelerator> GnomeAccelerator::parse(std::string_view accelerator) {
  std::uint32_t modifiers = 0;
  std::string_view rest = accelerator;
  while (!rest.empty() && rest.front() == '<') {
    const auto close = rest.find('>');
    if (close == std::string_view::npos) return std::nullopt;
    const auto modifier = modifierOf(rest.substr(1, close - 1));
    if (!modifier) return std::nullopt;
    modifiers |= *modifier;
    rest.remove_prefix(close + 1);
  }
  if (rest.empty() || rest == "disabled") return std::nullopt;
  const auto keyCode = keyCodeOf(rest);
  if (!keyCode) return std::nullopt;
  // Shift+Tab is written as its own key.
  if (sameName(rest, "ISO_Left_Tab")) modifiers |= kShift;
  return GnomeAccelerator{*keyCode, modifiers};
}

}  // namespace morvelt::linux_desktop
