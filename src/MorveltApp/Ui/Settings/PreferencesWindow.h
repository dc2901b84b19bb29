#pragma once
// The settings window: an ordinary top-level window of 520 × 640 (at least 520 × 300) titled
// "Morvelt Settings": a bar of the six tabs along the top (each its icon above its title, as
// settings windows have them; Ctrl+Tab and Ctrl+Shift+Tab move between them), and each pane
// in a vertically scrolling frame.
// Built anew by its controller at every opening from the controller's panes; closing it hands
// unsaved snippet edits over (asking first when the library refused them) and lets it go.

#include <functional>
#include <string>
#include <vector>

#include <QButtonGroup>
#include <QStackedWidget>
#include <QToolButton>
#include <QWidget>

#include "MorveltApp/Core/Preferences/PreferencesView.h"
#include "MorveltApp/Core/Preferences/PreferencesWindowController.h"
#include "MorveltApp/Ui/Settings/ChordRecorder.h"

namespace morvelt::ui {

class GeneralPaneView;
class ShortcutsPaneView;
class ClipboardPaneView;
class ExceptionsPaneView;
class TransformsPaneView;
class SnippetEditorView;

class PreferencesWindow final : public QWidget, public app::PreferencesView {
 public:
  static constexpr int standardWidth = 520;
  static constexpr int standardHeight = 640;
  static constexpr int smallestHeight = 300;

  PreferencesWindow(app::PreferencesWindowController& controller, const ChordRecorderFactory& recorders);

  // The controller's view factory: windows with these chord recorders.
  static app::PreferencesWindowController::ViewFactory factory(ChordRecorderFactory recorders);

  // PreferencesView
  void selectTab(app::SettingsTab tab) override;
  void present() override;
  void transformsChanged() override;
  void historyKeyChanged() override;
  void dispose() override;

  // Asks whether to close although snippet edits are not saved yet; by default a warning box.
  std::function<bool(const QString&)> confirmClose;

  // The controls of a tab that take the keyboard focus, in Tab order.
  [[nodiscard]] std::vector<QWidget*> keyboardControls(app::SettingsTab tab) const;
  [[nodiscard]] app::SettingsTab currentTab() const;
  [[nodiscard]] QToolButton* tabButton(app::SettingsTab tab) const;
  [[nodiscard]] GeneralPaneView* general() const noexcept { return general_; }
  [[nodiscard]] ShortcutsPaneView* shortcuts() const noexcept { return shortcuts_; }
  [[nodiscard]] ClipboardPaneView* clipboard() const noexcept { return clipboard_; }
  [[nodiscard]] ExceptionsPaneView* exceptions() const noexcept { return exceptions_; }
  [[nodiscard]] TransformsPaneView* transforms() const noexcept { return transforms_; }
  [[nodiscard]] SnippetEditorView* snippets() const noexcept { return snippets_; }

 protected:
  void closeEvent(class QCloseEvent* event) override;

 private:
  app::PreferencesWindowController& controller_;
  void choose(int index);

  QButtonGroup* tabButtons_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  GeneralPaneView* general_ = nullptr;
  ShortcutsPaneView* shortcuts_ = nullptr;
  ClipboardPaneView* clipboard_ = nullptr;
  ExceptionsPaneView* exceptions_ = nullptr;
  TransformsPaneView* transforms_ = nullptr;
  SnippetEditorView* snippets_ = nullptr;
  bool disposed_ = false;
};

}  // namespace morvelt::ui
