/*
 * Forwards to TransformMenu through two entries: choose receives the caller's x and y unconverted,
 * while chooseAt receives Qt's global pointer position.
 */
#include "MorveltApp/Ui/Common/QtTransformMenuView.h"

#include <QCursor>

#include "MorveltApp/Ui/Common/TransformMenu.h"

namespace morvelt::ui {

std::optional<app::TransformOption> QtTransformMenuView::choose(const std::vector<app::TransformMenuNode>& nodes,
                                                                std::optional<Point> at) {
  if (at) return TransformMenu::choose(nodes, at->x, at->y);
  return TransformMenu::chooseAt(nodes, QCursor::pos());
}

}  // namespace morvelt::ui
