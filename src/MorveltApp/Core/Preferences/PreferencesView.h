#pragma once
// The settings window as its controller sees it. The window is built from the controller's
// panes, draws what they say, calls their actions and tells the controller when it closes;
// the controller uses this interface for what comes from outside the window.

#include "MorveltApp/Core/Preferences/SettingsTab.h"

namespace morvelt::app {

class PreferencesView {
 public:
  virtual ~PreferencesView() = default;

  // Shows the tab.
  virtual void selectTab(SettingsTab tab) = 0;
  // Puts the window on screen, in front, with the keyboard focus.
  virtual void present() = 0;
  // The transform list or its refusal changed from outside the window: draw them again.
  virtual void transformsChanged() = 0;
  // The history's key went missing or a new history started: draw the Clipboard tab's way out
  // ("Start a new history…" and its note) again.
  virtual void historyKeyChanged() = 0;
  // The controller lets go of the window: it is closed and freed once its own events are done.
  virtual void dispose() = 0;
};

}  // namespace morvelt::app
