#pragma once
// What keeps the program from working, as the status menu lists it: an ordered list of
// blockers, each with a title and the remedy that says where a Linux desktop switches the
// missing piece on. Pure: it is given the facts and computes the list.
//
// The program's location never blocks it on Linux: permissions do not follow the folder a
// program runs from, so there is nothing to move (and nothing is ever copied or deleted).

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "MorveltApp/Core/Login/LoginItem.h"
#include "Platform/Session/AccessibilityStatus.h"

namespace morvelt::app {

struct Readiness {
  Readiness() = delete;

  struct Blocker {
    enum class Case : std::uint8_t {
      keyboardListening,       // no X11 display with XInput 2.2: live correction hears no key
      eventPosting,            // no XTEST: no correction or paste can be typed
      accessibility,           // no AT-SPI bus: corrections cannot read or select text
      accessibilityOff,        // the session's accessibility is off: some applications keep their text to themselves
      restartToShow,           // applications that started while it was off (`applications`)
      startWithAccessibility,  // applications that need their own switch to show text (`applications`)
      keyringLocked,           // the keyring is locked: clipboard history or the saved rules wait for it
      clipboard,               // clipboard history failed to start (`failure`)
      loginApproval,           // launch at login waits for the user's approval
    };
    Case kind = Case::accessibility;
    std::string failure;                    // clipboard only
    std::vector<std::string> applications;  // restartToShow and startWithAccessibility: their names

    static Blocker of(Case kind) { return {kind, {}, {}}; }
    static Blocker clipboard(std::string failure) { return {Case::clipboard, std::move(failure), {}}; }
    static Blocker restartToShow(std::vector<std::string> names) { return {Case::restartToShow, {}, std::move(names)}; }
    static Blocker startWithAccessibility(std::vector<std::string> names) {
      return {Case::startWithAccessibility, {}, std::move(names)};
    }

    // The warning's title and the remedy (one or more lines, "\n" between them); localised.
    [[nodiscard]] std::string title() const;
    [[nodiscard]] std::string remedy() const;

    friend bool operator==(const Blocker&, const Blocker&) = default;
  };

  struct Facts {
    bool keyboardListening = true;  // an X11 display with XInput 2.2
    bool eventPosting = true;       // XTEST
    bool accessibility = true;      // the AT-SPI bus answers
    // Why clipboard history failed to start, for any other reason than a locked keyring.
    std::optional<std::string> clipboardFailure;
    LoginItem::State loginItem = LoginItem::State::disabled();
    // The session's switch for assistive technologies (unknown: nothing to say about it).
    AccessibilityStatus::State assistiveTechnologies = AccessibilityStatus::State::on;
    // The applications, by name, that must start again to show their text since it was switched on.
    std::vector<std::string> restartToShow;
    // The applications, by name, that showed no text at a live correction because they were not
    // started with their own accessibility switch (Chromium and the programs built on it).
    std::vector<std::string> startWithAccessibility;
    // Clipboard history or the saved rules wait for the keyring to be unlocked.
    bool keyringLocked = false;
  };

  // In this order: keyboard listening, event posting, accessibility, the session's
  // accessibility switch off (only while the bus answers), the applications to restart, those to
  // start with their own switch (only while the bus answers), the keyring locked, clipboard
  // (a failure text, an empty one included), login approval (only `requiresApproval`). Empty:
  // everything works.
  [[nodiscard]] static std::vector<Blocker> blockers(const Facts& facts);

  // Of the applications that were off the accessibility bus when its switch was turned on, those
  // that still run and are still off it (`offNow`, by process): they take it up once restarted.
  [[nodiscard]] static std::vector<RunningApplication> stillOffTheBus(const std::vector<RunningApplication>& awaited,
                                                                      const std::vector<RunningApplication>& offNow);
};

std::string_view caseName(Readiness::Blocker::Case kind) noexcept;
std::ostream& operator<<(std::ostream& os, const Readiness::Blocker& blocker);

}  // namespace morvelt::app
