#pragma once
// The chords the desktop holds for the seven actions: registers a chord through the
// registrar, refuses one that another action already holds, keeps which chord is live for
// which action, and turns a pressed chord back into its action. One per process, main thread.
//
// Changing an action's chord keeps the old one until the new one is taken: when the desktop
// refuses the new chord, the action goes on with the chord it had.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "Platform/Base/Registration.h"
#include "Platform/Keyboard/HotkeyRegistrar.h"

namespace morvelt::app {

class HotkeyCenter {
 public:
  struct Failure {
    enum class Kind : std::uint8_t {
      duplicate,  // the chord is live for `other`
      carbon,     // the desktop refused it with `status`
    };
    Kind kind = Kind::carbon;
    HotkeyID other;
    std::int32_t status = 0;

    static Failure duplicate(HotkeyID holder) { return {Kind::duplicate, holder, 0}; }
    static Failure carbon(std::int32_t status) { return {Kind::carbon, HotkeyID{}, status}; }

    // "This chord is already assigned to: Correct the layout",
    // "The system refused to register it (-9878)".
    [[nodiscard]] std::string message() const;

    friend bool operator==(const Failure& a, const Failure& b) noexcept {
      if (a.kind != b.kind) return false;
      return a.kind == Kind::duplicate ? a.other == b.other : a.status == b.status;
    }
    friend std::string_view logCaseName(const Failure& f) noexcept {
      return f.kind == Kind::duplicate ? "duplicate" : "carbon";
    }
  };

  using OnFire = std::function<void(HotkeyID)>;

  // Takes the registrar's presses; registers nothing yet.
  HotkeyCenter(HotkeyRegistrar& registrar, OnFire onFire);
  // Stops taking presses. The desktop's registrations end with the process.
  ~HotkeyCenter();
  HotkeyCenter(const HotkeyCenter&) = delete;
  HotkeyCenter& operator=(const HotkeyCenter&) = delete;

  // Makes the chord the action's live chord. Refused with `duplicate` when another action holds
  // an equal chord, with `carbon` when the desktop refuses it; either way the action keeps the
  // chord it had. The action's own chord again is registered afresh.
  std::optional<Failure> registerHotkey(HotkeyID id, HotkeyBinding binding);
  // Releases the action's chord; nothing when it has none.
  void unregister(HotkeyID id);
  void unregisterAll();
  // Registers the user's chord (else the default) of every action of `only` but the
  // never-correct one, in case order; the failures by action, empty when all registered.
  std::map<HotkeyID, Failure> registerDefaults(const std::map<HotkeyID, HotkeyBinding>& chords,
                                               const std::set<HotkeyID>& only);
  // What a new chord recorded for an action does: the never-correct chord is armed only by
  // its offers, so it registers nothing; any other action registers the chord.
  std::optional<Failure> rebound(HotkeyID id, HotkeyBinding binding);

  // The action's live chord, or nothing.
  [[nodiscard]] std::optional<HotkeyBinding> binding(HotkeyID id) const;
  // The live chord, else the action's default: what menus and messages show.
  [[nodiscard]] HotkeyBinding shownBinding(HotkeyID id) const;
  [[nodiscard]] std::map<HotkeyID, HotkeyBinding> bindings() const;

  // A press of the chord registered under `carbonID`: 1 to 7 call onFire, others nothing.
  void fired(std::uint32_t carbonID);

  // Lets go of every chord at the desktop until the handle is dropped (while a window records
  // a chord, so that it receives the keys); the live chords stay as they are.
  Registration suspend();

  [[nodiscard]] HotkeyRegistrar& registrar() noexcept { return registrar_; }

 private:
  struct Live {
    HotkeyBinding binding;
    HotkeyToken token;
  };

  // Shared with the handles of `suspend`, which may outlive the centre.
  struct Suspensions {
    HotkeyRegistrar* registrar = nullptr;
    int count = 0;
  };

  HotkeyRegistrar& registrar_;
  OnFire onFire_;
  std::map<HotkeyID, Live> live_;
  std::shared_ptr<Suspensions> suspensions_;
};

}  // namespace morvelt::app
