#pragma once
// The General tab: the modelled layouts, the two modules and launch at login, each change
// stored at once through the General pane.

#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QWidget>

#include "MorveltApp/Core/Preferences/GeneralPane.h"

namespace morvelt::ui {

class GeneralPaneView final : public QWidget {
 public:
  GeneralPaneView(app::GeneralPane& pane, QWidget* parent = nullptr);

  // The controls that take the keyboard focus, in Tab order: the layouts as the pane lists
  // them, then the modules, then "Open at login" (the order on screen: the window opens on the
  // first).
  [[nodiscard]] std::vector<QWidget*> keyboardOrder() const;
  [[nodiscard]] QCheckBox* layoutBox(const std::string& sourceID) const;
  [[nodiscard]] QCheckBox* moduleBox(app::ModuleChoice module) const;
  [[nodiscard]] QCheckBox* loginBox() const noexcept { return loginBox_; }
  [[nodiscard]] QLabel* loginNote() const noexcept { return loginNote_; }

 private:
  void showModules(app::ModuleChoice stored);
  void showLogin(const app::GeneralPane::Login& login);

  app::GeneralPane& pane_;
  // In the order on screen.
  std::vector<std::pair<std::string, QCheckBox*>> layoutBoxes_;
  std::vector<std::pair<std::int64_t, QCheckBox*>> moduleBoxes_;
  QCheckBox* loginBox_ = nullptr;
  QLabel* loginNote_ = nullptr;
};

}  // namespace morvelt::ui
