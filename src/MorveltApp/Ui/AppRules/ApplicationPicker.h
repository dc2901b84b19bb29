#pragma once
// "Add an application…": a window-modal list of the installed applications (their names, with
// the desktop id beside), filtered as the user types; answers the picked identifier, or
// nothing when cancelled.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "MorveltApp/Core/AppRules/InstalledApplications.h"

namespace morvelt::ui {

class ApplicationPicker {
 public:
  ApplicationPicker() = delete;

  // Opens the picker over `window` and returns at once; `done` is called once.
  static void open(QWidget* window, const std::shared_ptr<app::InstalledApplications>& applications,
                   std::function<void(std::optional<std::string>)> done);
};

}  // namespace morvelt::ui
