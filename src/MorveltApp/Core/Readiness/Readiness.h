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

namespace morvelt::app {

struct Readiness {
  Readiness() = delete;

  struct Blocker {
    enum class Case : std::uint8_t {
      keyboardListening,  // no X11 display with XInput 2.2: live correction hears no key
      eventPosting,       // no XTEST: no correction or paste can be typed
      accessibility,      // no AT-SPI bus: corrections cannot read or select text
      clipboard,          // clipboard history failed to start (`failure`)
      loginApproval,      // launch at login waits for the user's approval
    };
    Case kind = Case::accessibility;
    std::string failure;  // clipboard only

    static Blocker of(Case kind) { return {kind, {}}; }
    static Blocker clipboard(std::string failure) { return {Case::clipboard, std::move(failure)}; }

    // The warning's title and the remedy (one or more lines, "\n" between them); localised.
    [[nodiscard]] std::string title() const;
    [[nodiscard]] std::string remedy() const;

    friend bool operator==(const Blocker&, const Blocker&) = default;
  };

  struct Facts {
    bool keyboardListening = true;  // an X11 display with XInput 2.2
    bool eventPosting = true;       // XTEST
    bool accessibility = true;      // the AT-SPI bus answers
    std::optional<std::string> clipboardFailure;
    LoginItem::State loginItem = LoginItem::State::disabled();
  };

  // In this order: keyboard listening, event posting, accessibility, clipboard (a failure text,
  // an empty one included), login approval (only `requiresApproval`). Empty: everything works.
  [[nodiscard]] static std::vector<Blocker> blockers(const Facts& facts);
};

std::string_view caseName(Readiness::Blocker::Case kind) noexcept;
std::ostream& operator<<(std::ostream& os, const Readiness::Blocker& blocker);

}  // namespace morvelt::app
