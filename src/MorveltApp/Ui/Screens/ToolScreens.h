#pragma once
// The history panel with one of its tools' cards open, for the screen renderer: the panel's
// Qt window over its controller (nothing under the card is read), and the card laid over it by
// the panel's tools from sample texts in the screen's language.

#include <cstdint>

#include "MorveltApp/Ui/Screens/ScreenCatalog.h"

namespace morvelt::ui {

enum class ToolScreen : std::uint8_t { transformResult, inspector, fixResult, compareJSON, compareText, snippetFields };

[[nodiscard]] ScreenShot toolScreen(ToolScreen screen, ScreenLanguage language);

}  // namespace morvelt::ui
