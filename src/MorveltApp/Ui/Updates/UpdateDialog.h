#pragma once
// The outcome of an update check in a small window: the sentence, and for a newer release a
// button that opens its https page in the browser. Nothing is downloaded. Main thread only.

#include <QMessageBox>
#include <QPointer>

#include "MorveltApp/Core/Updates/UpdateCoordinator.h"

namespace morvelt::ui {

class UpdateDialog final : public app::UpdateView {
 public:
  UpdateDialog() = default;
  ~UpdateDialog() override;
  UpdateDialog(const UpdateDialog&) = delete;
  UpdateDialog& operator=(const UpdateDialog&) = delete;

  void showUpdateOutcome(const app::UpdateOutcome& outcome) override;
  // The window shown now, or null.
  [[nodiscard]] QMessageBox* window() const { return box_.data(); }

 private:
  QPointer<QMessageBox> box_;
};

}  // namespace morvelt::ui
