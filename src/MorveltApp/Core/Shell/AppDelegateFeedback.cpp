// Feedback at the caret: the heads-up display, the caret it stands by, what is spoken to screen
// reader users, the appearance the display follows; and the small helpers every correction
// action shares (the status item's rectangle, an application's name, the accessibility reads).

#include <chrono>
#include <thread>

#include "MorveltApp/Core/AppRules/AppIdentifier.h"
#include "MorveltApp/Core/Corrections/OutcomeText.h"
#include "MorveltApp/Core/Hud/CorrectionHUDView.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "Platform/Accessibility/InMemoryCaretEventSource.h"
#include "Platform/Accessibility/InMemoryCaretReader.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Session/InMemoryAppearanceSource.h"

namespace morvelt::app {

void AppDelegate::makeFeedback() {
  if (appearance_) return;
  auto& desktop = env_.corrections;
  auto& loop = env_.mainLoop;
  // What the desktop does not give is made as a source that reports nothing.
  AppearanceSource* appearanceSource = desktop.appearance;
  if (appearanceSource == nullptr) {
    noAppearance_ = std::make_unique<InMemoryAppearanceSource>();
    appearanceSource = noAppearance_.get();
  }
  appearance_ = std::make_unique<AppearanceTraits>(loop, *appearanceSource);
  // The one listener of the display options: everything the application shows follows them.
  appearance_->setOnChange([self = weak()] {
    if (auto app = self.lock()) app->appearanceChanged();
  });
  if (desktop.screenReader != nullptr && desktop.speech != nullptr) {
    announcer_ = std::make_unique<AccessibilityAnnouncer>(loop, *desktop.screenReader, *desktop.speech);
  } else {
    announcer_ = std::make_unique<AccessibilityAnnouncer>(
        loop, [] { return false; }, [](const std::string&, SpeechPriority) {});
  }
  CaretReading* reader = desktop.caretReader;
  if (reader == nullptr) {
    noCaretReader_ = std::make_unique<InMemoryCaretReader>();
    reader = noCaretReader_.get();
  }
  caret_ = std::make_unique<CaretLocator>(
      *reader, [&views = env_.views] { return views.primaryScreenMaxY(); }, &terminals());
  CaretEventSource* events = desktop.caretEvents;
  if (events == nullptr) {
    noCaretEvents_ = std::make_unique<InMemoryCaretEventSource>();
    events = noCaretEvents_.get();
  }
  caretObserver_ = std::make_unique<CaretObserver>(loop, *events);
  if (CorrectionHUDView* view = env_.views.hudView()) {
    hud_ = std::make_unique<CorrectionHUDController>(
        loop, env_.clock, *view, *appearance_,
        [announcer = announcer_.get()] { return announcer->isVoiceOverRunning(); });
    hud_->setOnDismiss([self = weak()](CorrectionHUDController::DismissReason) {
      if (auto app = self.lock()) app->hudDismissed();
    });
  }
}

void AppDelegate::appearanceChanged() {
  // The menu's row icons are drawn for the look they show in; the App Rules cards take the
  // border the options give. Windows built from the palette repaint with it by themselves.
  refreshMenu();
  if (appRules_) appRules_->restyle();
}

void AppDelegate::hudDismissed() {
  // The never-correct chord lives only as long as the plate that offered it.
  if (neverCorrect_) neverCorrect_->release();
}

void AppDelegate::showHUD(CorrectionHUDModel::Kind kind, std::string_view before, std::string_view after,
                          const std::string& message, std::int32_t pid, std::string_view bundleID) {
  if (presenter_ && env_.views.hudView() != nullptr) {
    presenter_->show(kind, before, after, message, pid, bundleID);
    return;
  }
  // No display at the caret (yet): the status line carries the text, so no note is lost.
  std::string line = message;
  if (line.empty() && !after.empty()) line = std::string(before) + " → " + std::string(after);
  if (line.empty()) return;
  lastResult_ = std::move(line);
  refreshMenu();
}

ScreenRect AppDelegate::statusItemAnchor() const {
  if (statusItem_ != nullptr) {
    if (const auto frame = statusItem_->frame()) return *frame;
  }
  // Without a status item on screen: a small rectangle near the top right of the main screen.
  ScreenRect visible;
  if (const CorrectionHUDView* view = env_.views.hudView()) {
    const auto screens = view->screens();
    if (!screens.empty()) visible = screens.front().visibleFrame;
  }
  return ScreenRect{visible.maxX() - 40, visible.maxY() - 20, 24, 20};
}

std::string AppDelegate::appName(std::string_view bundleID) const {
  if (bundleID.empty()) return OutcomeText::thisApplication();
  if (const std::string id(bundleID); env_.applications && AppIdentifier::isSafe(id)) {
    if (auto name = env_.applications->name(id); name && !name->empty()) return *name;
  }
  if (const auto it = appNames_.find(bundleID); it != appNames_.end() && !it->second.empty()) return it->second;
  if (const auto front = env_.front.frontmost(); front && front->bundleID == bundleID && !front->name.empty()) {
    return front->name;
  }
  return std::string(bundleID);
}

const TerminalCheck& AppDelegate::terminals() const {
  return env_.corrections.terminals != nullptr ? *env_.corrections.terminals : namedTerminals_;
}

std::string AppDelegate::scopeOf(std::int32_t pid) const {
  if (const auto front = env_.front.frontmost(); front && front->pid == pid && front->bundleID) return *front->bundleID;
  if (const auto scope = scopeTable_->bundleID(pid)) return *scope;
  return tracker_.current.value_or(std::string());
}

keytap::SelectionReader* AppDelegate::selectionReader() {
  if (!selectionReader_ && env_.corrections.accessibility != nullptr) {
    selectionReader_ = std::make_unique<keytap::SelectionReader>(*env_.corrections.accessibility, env_.clock);
  }
  return selectionReader_.get();
}

keytap::CaretProbe* AppDelegate::caretProbe() {
  if (!caretProbe_ && env_.corrections.accessibility != nullptr) {
    caretProbe_ = std::make_unique<keytap::CaretProbe>(*env_.corrections.accessibility);
  }
  return caretProbe_.get();
}

std::string AppDelegate::undoChordText() const {
  return hotkeys_ ? hotkeys_->shownBinding(HotkeyID::undoCorrection).globalDisplay()
                  : HotkeyID::undoCorrection.defaultBinding().globalDisplay();
}

void AppDelegate::awaitTyped(std::string_view typed, bool keysHeld) {
  keytap::SelectionReader* reader = selectionReader();
  if (reader == nullptr || typed.empty()) return;
  // The application works through the keys it was sent on its own time; a short, bounded wait
  // that ends as soon as the text is there, the text cannot be read or the user types (unless
  // their keys are held: then none of them can reach the application first, and the keys they
  // are typing meanwhile say nothing of the text there).
  constexpr auto limit = std::chrono::milliseconds(250);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const auto length = static_cast<std::int64_t>(unicode::utf16Length(typed));
  const std::uint64_t keys = userKeyDowns_->count();
  for (;;) {
    const auto seen = reader->textBeforeCaret(length);
    if (!seen || *seen == typed) return;
    if ((!keysHeld && userKeyDowns_->count() != keys) || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(readAgainAfter);
  }
}

keytap::CaretProbe::Reading AppDelegate::readTypedWord(keytap::CaretProbe& probe, std::string_view trailing,
                                                       std::optional<std::int32_t> pid, bool keysHeld,
                                                       std::string_view lastWord, std::int64_t afterSpan) {
  using Kind = keytap::InjectionConfidence::Caret::Kind;
  using std::chrono::steady_clock;
  // While the user's keys are held nothing of theirs can reach the application, so the word may
  // be waited for as long as a busy desktop takes to deliver it and answer (the hold's own
  // limit ends it at the latest); unheld, the user typing on ends the wait.
  const auto limit = keysHeld ? heldWordReadLimit : typedWordReadLimit;
  const auto deadline = steady_clock::now() + limit;
  const auto span = static_cast<std::int64_t>(unicode::utf16Length(trailing));
  const std::uint64_t keys = userKeyDowns_->count();
  for (;;) {
    const auto asked = steady_clock::now();
    auto reading = probe.read(span, pid, afterSpan);
    // Only a caret with fewer units before it than the word, or other text there, may still
    // change as the application takes the word's last keys; anything else is the answer, but
    // for a read of a field that was found and did not answer in time (a starved application)
    // while the keys are held.
    const bool caret = reading.caret.kind == Kind::caret;
    const bool shortOfWord = caret && reading.caret.value < span;
    const bool otherText = caret && reading.trailing && !unicode::canonicallyEqual(*reading.trailing, trailing) &&
                           (lastWord.empty() || !unicode::canonicallyEndsWith(*reading.trailing, lastWord));
    const bool unanswered = keysHeld && reading.caret.kind == Kind::unavailable &&
                            probe.lastAXPath() != keytap::CaretProbe::AXPath::neither &&
                            steady_clock::now() - asked >= unansweredRead;
    if (!shortOfWord && !otherText && !unanswered) return reading;
    if ((!keysHeld && userKeyDowns_->count() != keys) || steady_clock::now() >= deadline) return reading;
    std::this_thread::sleep_for(readAgainAfter);
  }
}

keytap::CaretProbe::Reading AppDelegate::readReplacement(keytap::CaretProbe& probe, std::string_view typed,
                                                         std::string_view replacement, std::optional<std::int32_t> pid,
                                                         std::int64_t afterSpan) {
  using Kind = keytap::InjectionConfidence::Caret::Kind;
  using std::chrono::steady_clock;
  const auto began = steady_clock::now();
  std::optional<steady_clock::time_point> changed;
  std::optional<keytap::CaretProbe::Reading> last;
  const auto span = static_cast<std::int64_t>(unicode::utf16Length(replacement));
  const auto typedUnits = static_cast<std::int64_t>(unicode::utf16Length(typed));
  for (;;) {
    // Twice the units after the caret: the closers an editor added while the replacement was
    // typed come before what stood there.
    auto reading = probe.read(span, pid, 2 * afterSpan);
    const bool caret = reading.caret.kind == Kind::caret && reading.trailing;
    if (caret && unicode::canonicallyEqual(*reading.trailing, replacement)) return reading;
    // A field that does not answer, shows the word as typed, or shows no more of the word selected
    // than the typing's own selection of it, has shown none of the typing yet (Firefox's tree kept
    // the word selected past 500 ms on a starved desktop), and one that shows the typing may take
    // it a few keys at a time (Chromium's tree behind its page on a busy desktop): the
    // replacement's time counts from the field's last change.
    const bool asTyped = reading.caret.kind == Kind::unavailable ||
                         (reading.caret.kind == Kind::selection && reading.caret.value <= typedUnits) ||
                         (caret && (unicode::canonicallyEndsWith(*reading.trailing, typed) ||
                                    unicode::canonicallyEndsWith(typed, *reading.trailing)));
    const auto now = steady_clock::now();
    if (!asTyped && (!last || last->caret != reading.caret || last->trailing != reading.trailing)) changed = now;
    if (now - began >= replacementShownLimit || (changed && now - *changed >= replacementReadLimit)) return reading;
    last = std::move(reading);
    std::this_thread::sleep_for(readAgainAfter);
  }
}

void AppDelegate::noteRefusal(const keytap::RefusalReason& reason, const std::string& text, std::int32_t pid,
                              std::string_view bundleID) {
  if (!OutcomeText::mayLeaveSelection(reason)) return;
  showHUD(CorrectionHUDModel::Kind::refused, "", "", text, pid, bundleID);
}

}  // namespace morvelt::app
