#pragma once
// A one-shot timer on Qt's event loop as a handle whose destructor cancels it: the snippet
// editor's delayed save where the application's main loop is not at hand.

#include <chrono>
#include <functional>

#include "Platform/Base/Registration.h"

namespace morvelt::ui {

Registration qtAfter(std::chrono::milliseconds delay, std::function<void()> task);

}  // namespace morvelt::ui
