#include "MorveltApp/Ui/Shell/QtViews.h"

namespace morvelt::ui {

QtViews::QtViews() = default;
QtViews::~QtViews() = default;

void QtViews::showAbout(const std::string& tier) {
  if (!about_) about_ = std::make_unique<AboutWindow>(tier);
  about_->show();
}

}  // namespace morvelt::ui
