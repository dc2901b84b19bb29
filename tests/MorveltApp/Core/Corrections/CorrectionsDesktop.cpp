/*
 * Joins the application object to in-memory services and closes the loop between the keys the text
 * applier posts and the field they land in. The constructor sets up the services, launch() hands
 * them to the application, and a test then fills the field, presses chords or hands words over,
 * and reads back the text and the plates. Each posted event returns through poster.afterPost to
 * intoField, which edits the same element that Accessibility reads are answered from. Two clocks
 * run apart: run() moves the main loop's, while the applier's pauses move applierClock.
 */
#include "CorrectionsDesktop.h"

#include <algorithm>

#include "KeyTapCore/TextApplier.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app::correctiontest {

namespace {
constexpr std::uint16_t backspace = 51;
constexpr std::uint16_t leftArrow = 123;
constexpr std::uint16_t rightArrow = 124;
constexpr std::uint64_t shiftFlag = 0x20000;
}  // namespace

CorrectionsDesktop::CorrectionsDesktop() {
  shell.front.activate(RunningApplication{std::string(editorID), editorPID, "Editor"});
  accessibility.addField("field", editorPID, "", {0, 0});
  accessibility.focus("field");
  // This callback, the factory below and the pointers given to the shell all refer to this object,
  // so it must stay at one address for as long as the application uses them.
  poster.afterPost = [this](const SyntheticKeyEvent& event) { intoField(event); };
  shell.services.textApplier = [this](std::function<std::uint64_t()> keys) {
    keytap::TextApplier::System system{
        poster, shell.secure, shell.permissions, shell.front, accessibility, applierClock, [this](std::uint64_t ns) {
          // A pause of the applier moves its clock instead of sleeping, so its waits take no real
          // time here.
          applierClock.advanceNanoseconds(ns);
        },
        [this](std::int32_t) { return inputMethod; }};
    return keytap::TextApplier::make(system, keytap::Gaps::defaults(), std::move(keys));
  };
  shell.corrections.accessibility = &accessibility;
  shell.corrections.caretReader = &caretReader;
  shell.corrections.caretEvents = &caretEvents;
  shell.corrections.screenReader = &screenReader;
  shell.corrections.speech = &speech;
  shell.corrections.appearance = &appearance;
  shell.corrections.modifiers = &modifiers;
  // The caret is found: the character at it, 8 by 16, at (100, 200) from the top left.
  caretReader.range = CaretRead<CaretRange>(CaretRange{0, 0});
  caretReader.setBounds(0, AXRect{100, 200, 8, 16});
}

std::shared_ptr<AppDelegate> CorrectionsDesktop::launch() {
  app = AppDelegate::make(shell.environment(&views), ProcessValues{"Zyn", tap});
  app->applicationDidFinishLaunching();
  shell.settle(app);
  return app;
}

void CorrectionsDesktop::setText(const std::string& text) {
  auto& field = accessibility.elements.at("field");
  field.text = text;
  // Selections count UTF-16 units, not bytes: "привіт" is 12 bytes of UTF-8 but puts the caret at
  // 6.
  field.selection = {static_cast<std::int64_t>(unicode::utf16Length(text)), 0};
}

// The location counts from the start of the text: select(0, 8) takes the first eight units.
void CorrectionsDesktop::select(std::int64_t location, std::int64_t length) {
  accessibility.select("field", {location, length});
}

std::string CorrectionsDesktop::text() const { return accessibility.elements.at("field").text; }

// The editor's field keeps its text, and text() still reads it, but from here on intoField drops
// the keys posted, as the front PID is no longer the editor's.
void CorrectionsDesktop::switchTo(const std::string& bundleID, std::int32_t pid) {
  shell.front.activate(RunningApplication{bundleID, pid, bundleID});
  accessibility.addField("other", pid, "", {0, 0});
  accessibility.focus("other");
  run();
}

bool CorrectionsDesktop::pressChord(const HotkeyBinding& chord) {
  const bool fired = shell.hotkeys.press(chord.keyCode, chord.carbonModifiers);
  // The keys come up at once; the action follows a moment later.
  run(AppDelegate::chordSettle.count() + 10);
  return fired;
}

// Needs launch() first: app is null until then.
bool CorrectionsDesktop::press(HotkeyID id) { return pressChord(app->chordFor(id)); }

// Queued work runs before the clock moves, so that timers it sets count within `ms`, and again
// afterwards for what those timers queued. With 0 the clock stands still.
void CorrectionsDesktop::run(std::int64_t ms) {
  shell.loop.runPending();
  if (ms > 0) shell.loop.advance(std::chrono::milliseconds(ms));
  shell.loop.runPending();
}

// Empty before the first plate. A plate that has since been hidden is still returned;
// views.hud.visible tells the two apart.
std::string CorrectionsDesktop::plateTitle() const {
  return views.hud.shown.empty() ? std::string() : views.hud.last().plate.title;
}

std::string CorrectionsDesktop::plateChords() const {
  return views.hud.shown.empty() ? std::string() : views.hud.last().plate.chords;
}

layout::Correction CorrectionsDesktop::live(const std::string& typed, const std::string& corrected, double margin) {
  // The 1 is the space that ended the word: "ghbdsn" gives 7, and the replacement brings its own
  // space back.
  return layout::Correction{static_cast<std::int64_t>(unicode::utf16Length(typed)) + 1,
                            corrected + " ",
                            typed,
                            shelltest::kUkrainian,
                            margin,
                            {},
                            {}};
}

void CorrectionsDesktop::becomeTerminal(bool screenOnBus) {
  terminal_ = true;
  if (screenOnBus) {
    accessibility.elements.at("field").desktopRole = "terminal";
  } else {
    // Without a role to tell it by, the terminal shows itself only as a caret that cannot be read.
    accessibility.errors[InMemoryAccessibilityReader::Request::selectedRange] = AXError::cannotComplete;
  }
}

void CorrectionsDesktop::intoField(const SyntheticKeyEvent& event) {
  // The editor in front gets the keys; another application's keys go elsewhere.
  if (shell.front.frontmostPID() != editorPID) return;
  auto& field = accessibility.elements.at("field");
  if (event.kind == SyntheticKeyEvent::Kind::flagsChanged) {
    // Shift is remembered from its own event, and the arrows that follow are judged by it, not by
    // their own flags.
    shift_ = (event.flags & shiftFlag) != 0;
    return;
  }
  // Key releases carry nothing for the field; taking them too would type each character twice.
  if (event.kind != SyntheticKeyEvent::Kind::keyDown) return;
  if (terminal_ && event.unicode.empty()) {
    if (event.keyCode == backspace) {
      const auto characters = unicode::graphemes(field.text);
      // Erases a whole character, not a byte: "привіт" goes from 12 bytes to 10. An empty line
      // stays empty.
      field.text.resize(characters.empty() ? 0 : field.text.size() - characters.back().size());
    } else {
      // The escape stays in the text, so a test comparing it fails if selecting keys reach a
      // terminal.
      field.text += shift_ ? "\x1b[1;2" : "\x1b[";  // what a terminal passes on for an arrow
    }
    field.selection = {static_cast<std::int64_t>(unicode::utf16Length(field.text)), 0};
    return;
  }
  if (!event.unicode.empty()) {
    accessibility.typeIntoFocused(event.unicode);
  } else if (event.keyCode == backspace) {
    // As an editor: the selection goes, else the character before the caret.
    if (field.selection.length == 0 && field.selection.location > 0) {
      field.selection = {field.selection.location - 1, 1};
    }
    accessibility.typeIntoFocused("");
  } else if (event.keyCode == leftArrow && shift_ && field.selection.location > 0) {
    // The end stays put while the start moves left: a caret at 7 after seven presses is {0, 7}.
    field.selection = {field.selection.location - 1, field.selection.length + 1};
  } else if (event.keyCode == leftArrow && !shift_) {
    // As an editor: a selection collapses to its start, a caret moves one character left.
    const std::int64_t at = field.selection.length > 0 ? field.selection.location
                                                       : std::max<std::int64_t>(field.selection.location - 1, 0);
    field.selection = {at, 0};
  } else if (event.keyCode == rightArrow) {
    // A selection collapses to its end, a caret moves one character right.
    const auto end = static_cast<std::int64_t>(unicode::utf16Length(field.text));
    // From {3, 4} this gives 7, where Left gives 3; a bare caret stops at the end of the text.
    const std::int64_t at = field.selection.length > 0 ? field.selection.location + field.selection.length
                                                       : std::min(field.selection.location + 1, end);
    field.selection = {at, 0};
  }
}

}  // namespace morvelt::app::correctiontest
