#pragma once
// Every screen the renderer draws, in drawing order: one row per screen, its file name stem and
// the function that builds it for a language (the theme is already in force). This table is
// the one place to add a screen: write its builder in ScreenCatalog.cpp and add its row.

#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "MorveltApp/Ui/Screens/OffscreenStage.h"

namespace morvelt::ui {

// What a builder hands over: the widget to draw (a window, a menu, a plate) and whatever has to
// live until it is drawn (controllers, scenes, the widget itself), let go right after.
struct ScreenShot {
  QWidget* view = nullptr;
  std::shared_ptr<void> keep;
};

struct ScreenRecipe {
  std::string_view name;  // "<name>-<theme>-<language>.png"
  std::function<ScreenShot(ScreenLanguage)> build;
};

// The table.
[[nodiscard]] const std::vector<ScreenRecipe>& screenCatalog();

}  // namespace morvelt::ui
