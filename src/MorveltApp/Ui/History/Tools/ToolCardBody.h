#pragma once
// The body of a tool's card over the history panel, made from what the panel asks to show:
// the inspector's, the comparison's or a snippet's fields body, wired to the body's closures.

#include <QWidget>

#include "MorveltApp/Core/History/Tools/PanelToolBody.h"

namespace morvelt::ui {

struct ToolCardBody {
  [[nodiscard]] static QWidget* make(const app::PanelToolBody& body);
};

}  // namespace morvelt::ui
