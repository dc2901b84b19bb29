/*
 * Translates a Qt key event into a virtual key code, event flags or an editing action. The key
 * code comes from the native scan code when the event carries one and from the Qt key otherwise.
 * editAction joins that code, the window flags and the Latin letter of the key, and leaves the
 * decision to EditChord. The functions keep no state between calls, and a key that cannot be
 * placed comes back as an empty optional instead of a special code.
 */
#include "MorveltApp/Ui/Common/KeyEventMapping.h"

#include <string>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "Platform/Keyboard/KeyCodes.h"

namespace morvelt::ui {
namespace {

constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kControl = 0x40000;
constexpr std::uint64_t kOption = 0x80000;
constexpr std::uint64_t kCommand = 0x100000;

// The virtual key code of a key named as HotkeyBinding names it ("K", "Space", "F5").
std::optional<std::uint16_t> codeNamed(std::string_view name) {
  // A linear search in the table's own order, so the first code wins if two carry the same name.
  // The match is exact, including case.
  for (const auto& [code, shown] : app::HotkeyBinding::ansi()) {
    if (shown == name) return code;
  }
  return std::nullopt;
}

// The key's position guessed from what Qt calls it, for platforms without native keycodes.
std::optional<std::uint16_t> fromQtKey(int key) {
  // Qt gives letter and digit keys the values of their ASCII characters, so the cast yields the
  // name directly: Qt::Key_K is 0x4B, which becomes "K".
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return codeNamed(std::string(1, static_cast<char>(key)));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return codeNamed(std::string(1, static_cast<char>(key)));
  // Qt numbers the function keys consecutively, so Key_F5 - Key_F1 + 1 is 5 and the name looked up
  // is "F5".
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return codeNamed("F" + std::to_string(key - Qt::Key_F1 + 1));
  switch (key) {
    case Qt::Key_Space: return 49;
    case Qt::Key_Return: return 36;
    case Qt::Key_Enter: return 76;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab, though it is the same physical key as Tab.
    case Qt::Key_Backtab: return 48;
    case Qt::Key_Backspace: return 51;
    case Qt::Key_Delete: return 117;
    case Qt::Key_Escape: return 53;
    case Qt::Key_Left: return 123;
    case Qt::Key_Right: return 124;
    case Qt::Key_Down: return 125;
    case Qt::Key_Up: return 126;
    case Qt::Key_Home: return 115;
    case Qt::Key_End: return 119;
    case Qt::Key_PageUp: return 116;
    case Qt::Key_PageDown: return 121;
    case Qt::Key_Minus: return 27;
    case Qt::Key_Equal: return 24;
    case Qt::Key_BracketLeft: return 33;
    case Qt::Key_BracketRight: return 30;
    case Qt::Key_Semicolon: return 41;
    case Qt::Key_Apostrophe: return 39;
    case Qt::Key_Comma: return 43;
    case Qt::Key_Period: return 47;
    case Qt::Key_Slash: return 44;
    case Qt::Key_Backslash: return 42;
    case Qt::Key_QuoteLeft: return 50;
    default: return std::nullopt;
  }
}

// Lock keys and AltGr yield NoModifier here although isModifierKey accepts them, so modifiersAfter
// leaves the event's modifiers unchanged for them.
Qt::KeyboardModifier modifierOfKey(int key) {
  switch (key) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return Qt::MetaModifier;
    default: return Qt::NoModifier;
  }
}

}  // namespace

bool KeyEventMapping::isModifierKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return true;
    default: return false;
  }
}

std::optional<std::uint16_t> KeyEventMapping::virtualKeyCode(const QKeyEvent& event) {
  // This test has to come first: a modifier key can carry a scan code too, and would otherwise be
  // looked up like an ordinary key.
  if (isModifierKey(event.key())) return std::nullopt;
  // A nonzero scan code settles the result. If the lookup finds nothing, the Qt key is not tried.
  if (event.nativeScanCode() != 0) return keyboard::virtualKeyCode(keyboard::XKeycode{event.nativeScanCode()});
  return fromQtKey(event.key());
}

Qt::KeyboardModifiers KeyEventMapping::modifiersAfter(const QKeyEvent& event) {
  Qt::KeyboardModifiers mods = event.modifiers();
  const Qt::KeyboardModifier own = modifierOfKey(event.key());
  // The key's own bit follows the event type: with Ctrl held, pressing Shift gives Ctrl+Shift and
  // releasing it gives Ctrl, whatever the event said about Shift.
  if (own != Qt::NoModifier) mods.setFlag(own, event.type() == QEvent::KeyPress);
  return mods;
}

std::uint64_t KeyEventMapping::globalFlags(Qt::KeyboardModifiers modifiers) {
  std::uint64_t flags = 0;
  if (modifiers.testFlag(Qt::ShiftModifier)) flags |= kShift;
  if (modifiers.testFlag(Qt::ControlModifier)) flags |= kControl;
  if (modifiers.testFlag(Qt::AltModifier)) flags |= kOption;
  if (modifiers.testFlag(Qt::MetaModifier)) flags |= kCommand;
  return flags;
}

std::uint64_t KeyEventMapping::windowFlags(Qt::KeyboardModifiers modifiers) {
  std::uint64_t flags = 0;
  if (modifiers.testFlag(Qt::ShiftModifier)) flags |= kShift;
  // Ctrl and Super trade places compared with globalFlags: Ctrl+Shift gives 0x120000 here but
  // 0x60000 there.
  if (modifiers.testFlag(Qt::ControlModifier)) flags |= kCommand;
  if (modifiers.testFlag(Qt::AltModifier)) flags |= kOption;
  if (modifiers.testFlag(Qt::MetaModifier)) flags |= kControl;
  return flags;
}

std::optional<app::EditChord::Action> KeyEventMapping::editAction(const QKeyEvent& event) {
  const auto keyCode = virtualKeyCode(event);
  // What the key types without modifiers: Qt names a Latin letter key by its upper-case letter.
  std::string letter;
  if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) letter = std::string(1, static_cast<char>(event.key()));
  // With no key code, 0xFFFF is passed and the letter can still identify the key. With a non-Latin
  // key the letter is empty and the code is what remains.
  return app::EditChord::action(keyCode.value_or(0xFFFF), windowFlags(event.modifiers()), letter);
}

}  // namespace morvelt::ui
