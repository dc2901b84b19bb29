#pragma once
// Conversions between text and the keys that type it.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/KeyStroke.h"
#include "LayoutCore/LayoutTable.h"

namespace morvelt::layout::Transposer {

// The keystroke of each character in order, or nothing as soon as one has none.
std::optional<std::vector<KeyStroke>> keySequence(std::string_view text, const LayoutTable& table);

// The text the keystrokes type, or nothing as soon as one has no entry.
std::optional<std::string> render(std::span<const KeyStroke> keys, const LayoutTable& table);

// What the keys of `text` in `from` type in `to`.
std::optional<std::string> transpose(std::string_view text, const LayoutTable& from, const LayoutTable& to);

}  // namespace morvelt::layout::Transposer
