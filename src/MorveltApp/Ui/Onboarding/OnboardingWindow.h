#pragma once
// The first-run window: an ordinary window of 560 × 420 (wider when a language needs it),
// titled "Getting started with Morvelt", with a close button only. One page per step of its
// controller: the module choice (three radio buttons with their descriptions), a field in which
// the user tries a correction, the shortcuts of the chosen modules (each recorded by key
// position with the hot keys' own field, with its note), and the closing notes; "Back" and
// "Next" (or "Done") under each page. Closing it, however it closes, tells the controller.

#include <map>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "MorveltApp/Core/Onboarding/OnboardingView.h"
#include "MorveltApp/Core/Onboarding/OnboardingWindowController.h"
#include "MorveltApp/Ui/HotKeys/HotkeyField.h"

namespace morvelt::ui {

class OnboardingWindow final : public QWidget, public app::OnboardingView {
 public:
  static constexpr int standardWidth = 560;
  static constexpr int standardHeight = 420;

  // `suspend` lets go of the global chords while a shortcut field records.
  OnboardingWindow(app::OnboardingWindowController& controller, HotkeyField::Suspend suspend = {});

  // OnboardingView
  void render() override;
  void present() override;
  void close() override { QWidget::close(); }
  void dispose() override;

  // The controls of the page shown, for tests and the screen renderer (null when not on it).
  [[nodiscard]] QLabel* stepLine() const noexcept { return stepLine_; }
  [[nodiscard]] QLabel* title() const noexcept { return title_; }
  [[nodiscard]] QPushButton* backButton() const noexcept { return back_; }
  [[nodiscard]] QPushButton* forwardButton() const noexcept { return forward_; }
  [[nodiscard]] const std::map<std::int64_t, QAbstractButton*>& moduleButtons() const noexcept { return modules_; }
  [[nodiscard]] QLineEdit* demoField() const noexcept { return demoField_; }
  [[nodiscard]] QLabel* demoResult() const noexcept { return demoResult_; }
  [[nodiscard]] const std::map<app::HotkeyID, HotkeyField*>& fields() const noexcept { return fields_; }
  [[nodiscard]] const std::map<app::HotkeyID, QLabel*>& conflictLabels() const noexcept { return conflicts_; }
  [[nodiscard]] const std::vector<QLabel*>& closingNotes() const noexcept { return notes_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildModules(QVBoxLayout* layout);
  void buildDemo(QVBoxLayout* layout);
  void buildHotkeys(QVBoxLayout* layout);
  void buildDone(QVBoxLayout* layout);
  void showDemo(const QString& typed);
  void refreshConflicts();

  app::OnboardingWindowController& controller_;
  HotkeyField::Suspend suspend_;
  QWidget* page_ = nullptr;
  QLabel* stepLine_ = nullptr;
  QLabel* title_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* forward_ = nullptr;
  std::map<std::int64_t, QAbstractButton*> modules_;
  QLineEdit* demoField_ = nullptr;
  QLabel* demoResult_ = nullptr;
  std::map<app::HotkeyID, HotkeyField*> fields_;
  std::map<app::HotkeyID, QLabel*> conflicts_;
  std::vector<QLabel*> notes_;
  bool placed_ = false;
  bool disposed_ = false;
};

}  // namespace morvelt::ui
