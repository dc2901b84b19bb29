#pragma once
// The field that shows an action's global chord and records a new one: click it (or press
// Space or Return in it) and press the chord. Keys are taken by their position and the
// modifiers in the global mapping (Super is Command), so a chord recorded under a Cyrillic
// layout is the same chord; it is shown with Linux names ("Ctrl+Alt+K"). Escape cancels,
// Delete goes back to the action's standard chord, a key without a usable modifier is refused
// and recording goes on.
//
// The field does not decide whether a chord is taken: it asks its owner (the settings and the
// first-run windows, through HotkeyAssignment), and when the owner refuses, the field keeps
// showing the chord the action had and says why.

#include <QLineEdit>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "MorveltApp/Core/HotKeys/HotkeyRecorderModel.h"
#include "Platform/Base/Registration.h"

namespace morvelt::ui {

class HotkeyField final : public QLineEdit {
  Q_OBJECT

 public:
  // Decides a new chord for the action: the refusal to show, or nothing when it was taken.
  using Decide = std::function<std::optional<std::string>(const app::HotkeyBinding&)>;
  // Puts the action back on its standard chord: the refusal, or nothing when done.
  using Reset = std::function<std::optional<std::string>()>;
  // Lets go of the program's global chords for as long as the handle lives (the hot-key
  // centre's suspend), so that the field receives them while it records.
  using Suspend = std::function<Registration()>;

  explicit HotkeyField(app::HotkeyID id, QWidget* parent = nullptr);

  // The chord shown while not recording.
  void setBinding(const app::HotkeyBinding& binding);
  [[nodiscard]] const app::HotkeyBinding& binding() const noexcept { return binding_; }
  [[nodiscard]] app::HotkeyID action() const noexcept { return id_; }

  void setDecide(Decide decide) { decide_ = std::move(decide); }
  void setReset(Reset reset) { reset_ = std::move(reset); }
  void setSuspend(Suspend suspend) { suspend_ = std::move(suspend); }

  void startRecording();
  void cancelRecording();
  [[nodiscard]] bool isRecording() const noexcept { return recording_; }
  // Why the last chord was not taken; empty after a chord was taken.
  [[nodiscard]] const QString& message() const noexcept { return message_; }

 signals:
  void recordingChanged(bool recording);
  // The action's chord changed (a chord recorded and taken, or the standard chord restored).
  void bindingChanged(const morvelt::app::HotkeyBinding& binding);
  void messageChanged(const QString& message);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void apply(const app::HotkeyRecorderModel::Outcome& outcome);
  void stopRecording();
  void setMessage(const QString& message);
  void showModifiers(Qt::KeyboardModifiers modifiers);
  void refresh();

  app::HotkeyID id_;
  app::HotkeyBinding binding_;
  Decide decide_;
  Reset reset_;
  Suspend suspend_;
  Registration suspension_;
  bool recording_ = false;
  QString message_;
};

}  // namespace morvelt::ui
