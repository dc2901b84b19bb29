#pragma once
// The transform menu as a pop-up: the tree the menu model computed for a text, with each
// option's outcome as a second, dimmer line, shown at a point on the screen (the caret of the
// front application, else the pointer) and answering the option chosen. The transform hot
// key chooses with no window of ours; the history panel keeps its panel under the menu.

#include <QMenu>
#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/Libraries/TransformMenuNode.h"
#include "MorveltApp/Core/Libraries/TransformOption.h"
#include "TextTransform/BuiltinRecipe.h"

namespace morvelt::ui {

class TransformMenu final {
 public:
  TransformMenu() = delete;

  // A menu and its options in tree order; each option item's data is its index in that list.
  struct Built {
    std::unique_ptr<QMenu> menu;
    std::vector<app::TransformOption> options;
  };

  // Builds the menu: options (enabled as their model says, never re-enabled), headers,
  // submenus and separators in order.
  [[nodiscard]] static Built menu(const std::vector<app::TransformMenuNode>& nodes);

  // Pops the menu up with its top-left corner at `point` (application screen coordinates:
  // origin at the bottom left of the primary screen), keeping `over` (when given) below it,
  // and returns once it closes: the option chosen, or nothing when it was dismissed.
  [[nodiscard]] static std::optional<app::TransformOption> choose(const std::vector<app::TransformMenuNode>& nodes,
                                                                  double x, double y, QWidget* over = nullptr);
  // The same at a point in Qt's screen coordinates (the pointer's position, for one).
  [[nodiscard]] static std::optional<app::TransformOption> chooseAt(const std::vector<app::TransformMenuNode>& nodes,
                                                                    QPoint point, QWidget* over = nullptr);

  // The option an item stands for, when it is one of `built`'s option items.
  [[nodiscard]] static std::optional<app::TransformOption> picked(const Built& built, const QAction* action);

  // A recipe's title in the menu ("SQL → formatted").
  [[nodiscard]] static std::string title(transform::BuiltinRecipe recipe);
};

}  // namespace morvelt::ui
