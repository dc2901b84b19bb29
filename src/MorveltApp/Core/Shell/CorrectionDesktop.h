#pragma once
// The desktop facilities of the correction actions, their feedback at the caret and the global
// hot keys, as the application object is handed them: the accessibility reader (selections,
// the text before the caret, the live caret check), the caret's geometry and events, the
// screen-reader flag and speech, the appearance settings, the chord registrar, the modifier
// keys held, the desktop's own shortcuts, the session's accessibility switch and the answer to
// whether an application is a terminal (the one the paste key asks too). Each may be missing: the correction
// actions then refuse, the display has no caret to stand by, nothing is spoken, no chord registers. Whoever fills it
// keeps every object alive as long as the application object.

namespace morvelt {
class AccessibilityReader;
class AccessibilityStatus;
class AppearanceSource;
class CaretEventSource;
class CaretReading;
class HotkeyRegistrar;
class ModifierState;
class ScreenReaderStatus;
class SpeechOutput;
class SystemShortcutSource;
class TerminalCheck;
}  // namespace morvelt

namespace morvelt::app {

struct CorrectionDesktop {
  AccessibilityReader* accessibility = nullptr;
  CaretReading* caretReader = nullptr;
  CaretEventSource* caretEvents = nullptr;
  ScreenReaderStatus* screenReader = nullptr;
  SpeechOutput* speech = nullptr;
  AppearanceSource* appearance = nullptr;
  HotkeyRegistrar* hotkeys = nullptr;
  ModifierState* modifiers = nullptr;
  SystemShortcutSource* shortcuts = nullptr;
  // Without it the switch is taken to be on: nothing is said or asked about it.
  AccessibilityStatus* accessibilityStatus = nullptr;
  // Without it a terminal is known by the names of the list, and by the role of its screen where a
  // caret read saw it.
  const TerminalCheck* terminals = nullptr;
};

}  // namespace morvelt::app
