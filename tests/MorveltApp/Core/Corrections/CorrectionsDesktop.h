#pragma once
// The application object with its correction actions on an in-memory desktop: the shell's
// desktop (main loop run by hand, the shipped models, the three layouts, a rules database),
// plus an editor whose text field answers Accessibility and takes the keys the text applier
// posts as an editor would (Shift+Left selects, a typed text replaces the selection), the
// chord registrar, the modifier keys, the caret's geometry and events, speech, and the views of
// the heads-up display and the transform menu.

#include <memory>
#include <string>

#include "MorveltApp/Core/Hud/InMemoryCorrectionHUDView.h"
#include "MorveltApp/Core/Libraries/InMemoryTransformMenuView.h"
#include "MorveltApp/Core/Shell/ShellDesktop.h"
#include "Platform/Accessibility/InMemoryAccessibilityReader.h"
#include "Platform/Accessibility/InMemoryCaretEventSource.h"
#include "Platform/Accessibility/InMemoryCaretReader.h"
#include "Platform/Accessibility/InMemoryScreenReaderStatus.h"
#include "Platform/Accessibility/InMemorySpeechOutput.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"
#include "Platform/Keyboard/InMemoryModifierState.h"
#include "Platform/Session/InMemoryAppearanceSource.h"

namespace morvelt::app::correctiontest {

using shelltest::FakeLiveTap;

inline constexpr std::int32_t editorPID = 700;
inline constexpr const char* editorID = "org.example.Editor";

// The views with the heads-up display and the transform menu in memory.
class CorrectionViews final : public AppViews {
 public:
  explicit CorrectionViews(std::vector<std::string>& journal) : status(journal) {}
  StatusItem& statusItem() override { return status; }
  void showAbout() override {}
  CorrectionHUDView* hudView() override { return &hud; }
  TransformMenuView* transformMenuView() override { return &menu; }
  [[nodiscard]] double primaryScreenMaxY() const override { return 800; }

  shelltest::RecordingStatusItem status;
  InMemoryCorrectionHUDView hud;
  InMemoryTransformMenuView menu;
};

class CorrectionsDesktop {
 public:
  CorrectionsDesktop();

  // Makes the application object (with a live tap) and launches it to "ready".
  std::shared_ptr<AppDelegate> launch();

  // The editor's field: its text and a bare caret at its end.
  void setText(const std::string& text);
  // Selects `length` UTF-16 units ending `fromEnd` units before the end of the text.
  void select(std::int64_t location, std::int64_t length);
  [[nodiscard]] std::string text() const;
  // Another application comes to the front (the editor loses it).
  void switchTo(const std::string& bundleID, std::int32_t pid);
  // The user presses a chord and lets go: the registrar fires, the release wait runs, and the
  // action a moment later.
  bool press(HotkeyID id);
  bool pressChord(const HotkeyBinding& chord);
  // Runs the main loop's queued work and its due timers for `ms`.
  void run(std::int64_t ms = 0);

  // The plate shown last, as its lines read.
  [[nodiscard]] std::string plateTitle() const;
  [[nodiscard]] std::string plateChords() const;

  // A live correction of `typed` into `corrected` (each without the space that ended it),
  // handed over as the live tap would.
  static layout::Correction live(const std::string& typed, const std::string& corrected, double margin);

  shelltest::ShellDesktop shell;
  InMemoryClock applierClock{10'000'000'000};
  InMemoryKeyEventPoster poster{applierClock, 4242};
  InMemoryAccessibilityReader accessibility;
  InMemoryCaretReader caretReader;
  InMemoryCaretEventSource caretEvents;
  InMemoryScreenReaderStatus screenReader;
  InMemorySpeechOutput speech;
  InMemoryAppearanceSource appearance;
  InMemoryModifierState modifiers;
  CorrectionViews views{shell.journal};
  std::shared_ptr<FakeLiveTap> tap = std::make_shared<FakeLiveTap>();
  std::shared_ptr<AppDelegate> app;
  // An input method stands in the editor's key path: the applier types a key at a time.
  bool inputMethod = false;
  // Key events the applier posted.
  std::size_t typed() const { return poster.posted().size(); }
  // The field behaves as a terminal's line: nothing is read over Accessibility, Backspace
  // erases the character before the cursor, and Shift and the arrows are escape sequences.
  // With `screenOnBus`, its screen is on the accessibility bus with a terminal's role, as VTE's
  // and Konsole's are.
  void becomeTerminal(bool screenOnBus = false);

 private:
  void intoField(const SyntheticKeyEvent& event);
  bool shift_ = false;
  bool terminal_ = false;
};

}  // namespace morvelt::app::correctiontest
