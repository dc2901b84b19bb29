#pragma once
// The App Rules window: an ordinary top-level window of 648 × 560 (at least 648 × 320) titled
// "App Rules". A note while clipboard history does not run, one card per application (its icon
// or initial, its name, the five rule choices and "Keep copied text", and the built-in notes)
// in a vertically scrolling list, and "Add an application…" under it. Closing only hides it;
// it draws the rows again when it becomes active and they changed.

#include <map>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include "MorveltApp/Core/AppRules/AppRulesController.h"
#include "MorveltApp/Core/AppRules/AppRulesView.h"
#include "MorveltApp/Core/Appearance/SurfaceStyle.h"

namespace morvelt::ui {

class AppRulesWindow final : public QWidget, public app::AppRulesView {
 public:
  static constexpr int standardWidth = 648;
  static constexpr int standardHeight = 560;
  static constexpr int smallestHeight = 320;

  explicit AppRulesWindow(app::AppRulesController& controller);

  static app::AppRulesController::ViewFactory factory();

  // AppRulesView
  void rebuild(const app::AppRulesShown& shown) override;
  void scrollTo(const std::string& bundleID) override;
  void present() override;
  [[nodiscard]] bool isVisible() const override { return QWidget::isVisible(); }
  void restyle(const app::SurfaceStyle& style) override;

  // The controls of one row, for tests and the screen renderer.
  struct RowParts {
    QWidget* card = nullptr;  // a SurfaceWidget of the shared surface views
    std::vector<QAbstractButton*> segments;
    QCheckBox* capture = nullptr;
    std::vector<QLabel*> notes;
  };
  [[nodiscard]] const std::map<std::string, RowParts>& rows() const noexcept { return parts_; }
  [[nodiscard]] QLabel* captureNote() const noexcept { return captureNote_; }
  [[nodiscard]] QPushButton* addButton() const noexcept { return add_; }

 protected:
  bool event(QEvent* event) override;

 private:
  RowParts build(const app::AppRuleRow& row, bool captureAvailable, QWidget* parent);

  app::AppRulesController& controller_;
  QLabel* captureNote_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* rowsHolder_ = nullptr;
  QWidget* rows_ = nullptr;
  QPushButton* add_ = nullptr;
  std::map<std::string, RowParts> parts_;
  bool placed_ = false;
};

}  // namespace morvelt::ui
