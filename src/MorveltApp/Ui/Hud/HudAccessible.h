#pragma once
// What screen readers are told of the heads-up display's window: nothing. The toolkit lists
// every top-level window of the program for the accessibility bus; the display's is marked
// invisible and without a role, so readers pass over it. What the display shows reaches them
// as an announcement instead.

#include <QAccessibleWidget>

namespace morvelt::ui {

class HudAccessible final : public QAccessibleWidget {
 public:
  // The object name of the display's window, which the factory looks for.
  static constexpr const char* windowName = "morvelt.hud";

  explicit HudAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::NoRole) {}

  // Installs the factory (once per process).
  static void install();

  [[nodiscard]] QAccessible::State state() const override;
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  [[nodiscard]] QString text(QAccessible::Text /*t*/) const override { return {}; }
};

}  // namespace morvelt::ui
