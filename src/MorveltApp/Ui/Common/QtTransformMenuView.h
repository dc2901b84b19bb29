#pragma once
// The transform menu as the application core asks for it, shown by TransformMenu: at the
// given point, else at the pointer.

#include "MorveltApp/Core/Libraries/TransformMenuView.h"

namespace morvelt::ui {

class QtTransformMenuView final : public app::TransformMenuView {
 public:
  [[nodiscard]] std::optional<app::TransformOption> choose(const std::vector<app::TransformMenuNode>& nodes,
                                                           std::optional<Point> at) override;
};

}  // namespace morvelt::ui
