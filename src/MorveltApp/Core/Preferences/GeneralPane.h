#pragma once
// The General tab: which modelled layouts take part in correction ("layouts.v1"), which of the
// two modules run ("modules.v1") and whether the program starts at login. Every change is
// stored at once and reported through `onChange`. Main thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LayoutCore/LayoutSource.h"
#include "LayoutCore/LayoutTable.h"
#include "MorveltApp/Core/Login/LoginItem.h"
#include "MorveltApp/Core/Login/LoginItemService.h"
#include "MorveltApp/Core/Onboarding/ModuleChoice.h"
#include "MorveltApp/Core/Settings/Settings.h"

namespace morvelt::app {

class GeneralPane {
 public:
  // One checkbox per layout the engine models now.
  struct LayoutRow {
    std::string sourceID;
    // The installed layout's name as the desktop gives it ("Ukrainian (WinKeys)"), or the
    // identifier when no installed layout has it.
    std::string title;
    bool on = true;
    friend bool operator==(const LayoutRow&, const LayoutRow&) = default;
  };

  // The login checkbox and the note under it.
  struct Login {
    bool on = false;
    // "failed: …" after a change that did not take, the approval hint while one is asked;
    // nothing otherwise.
    std::optional<std::string> note;
    bool noteIsFailure = false;
    friend bool operator==(const Login&, const Login&) = default;
  };

  GeneralPane(Settings settings, std::function<std::vector<layout::LayoutTable>()> layouts,
              std::function<std::vector<layout::InstalledLayout>()> installed, LoginItemService& login,
              std::function<void()> onChange);

  // The modelled layouts in the engine's order; empty before the engine has loaded.
  [[nodiscard]] std::vector<LayoutRow> layoutRows() const;
  // "Installed but not modelled, so left alone: " and the names of the enabled installed
  // layouts the engine does not model, in ascending order; nothing when there are none.
  [[nodiscard]] std::optional<std::string> unmodelledNote() const;
  // Switches a layout; answers whether its checkbox is on afterwards. The last layout left on
  // cannot be switched off: nothing is stored and the answer is true.
  bool toggleLayout(const std::string& sourceID, bool on);

  // The stored modules (both when nothing or nothing readable is stored).
  [[nodiscard]] ModuleChoice modules() const { return settings_.modules(); }
  // Switches a module and answers the modules now stored, which the checkboxes show; the last
  // module left on cannot be switched off. `onChange` follows in every case.
  ModuleChoice toggleModule(ModuleChoice module, bool on);

  // The login checkbox as the window opens.
  [[nodiscard]] Login login() const;
  // Registers or unregisters the program; a change that fails shows its reason under the
  // checkbox, which then shows the state the desktop is in.
  Login toggleLogin(bool on);

 private:
  Settings settings_;
  std::function<std::vector<layout::LayoutTable>()> layouts_;
  std::function<std::vector<layout::InstalledLayout>()> installed_;
  LoginItemService& login_;
  std::function<void()> onChange_;
};

}  // namespace morvelt::app
