#pragma once
// A plain chord recorder for the Shortcuts tab until the hot keys' own recorder is wired: a
// click starts recording, the held modifiers show as they change ("Ctrl+Alt+…"), a key with a
// modifier records the chord, Esc cancels, Delete or Backspace clears the user's chord, a key
// without a modifier or with Shift alone is refused with the reason. Keys are read by their
// position (the X keycode), so chords record under any layout; the global chord's modifiers are
// Ctrl, Alt, Shift and Super.

#include <optional>

#include <QLabel>
#include <QWidget>

#include "MorveltApp/Ui/Settings/ChordRecorder.h"

namespace morvelt::ui {

class StandInChordField final : public QWidget, public ChordRecorder {
 public:
  StandInChordField(app::HotkeyID id, Current current, OnRecord onRecord, OnRefusal onRefusal, QWidget* parent);

  static ChordRecorderFactory factory();

  [[nodiscard]] QWidget* widget() override { return this; }
  void refresh() override;
  [[nodiscard]] bool isRecording() const noexcept { return recording_; }

  // The virtual key code of a key event: by the X keycode's position, else by the Qt key.
  static std::optional<std::uint16_t> keyCode(const class QKeyEvent& event);
  // The modifiers of a global chord (Ctrl: control, Alt: option, Shift: shift, Super: command).
  static std::uint32_t carbonModifiers(Qt::KeyboardModifiers modifiers);

 protected:
  void mousePressEvent(class QMouseEvent* event) override;
  void keyPressEvent(class QKeyEvent* event) override;
  void keyReleaseEvent(class QKeyEvent* event) override;
  void focusOutEvent(class QFocusEvent* event) override;
  bool event(class QEvent* event) override;
  void paintEvent(class QPaintEvent* event) override;

 private:
  void start();
  void stop(bool clearRefusal);
  void held(Qt::KeyboardModifiers modifiers);

  app::HotkeyID id_;
  Current current_;
  OnRecord onRecord_;
  OnRefusal onRefusal_;
  QLabel* label_;
  bool recording_ = false;
  std::optional<QString> held_;
};

}  // namespace morvelt::ui
