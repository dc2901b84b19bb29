#pragma once
// The views in memory, for tests and console modes: an in-memory status item and a record of
// the windows asked for.

#include <string>
#include <vector>

#include "MorveltApp/Core/Shell/AppViews.h"

namespace morvelt::app {

class InMemoryAppViews final : public AppViews {
 public:
  StatusItem& statusItem() override {
    ++statusItemRequests;
    return status;
  }
  void showAbout() override { ++aboutShown; }

  InMemoryStatusItem status;
  std::size_t statusItemRequests = 0;
  // How often the About window was shown.
  int aboutShown = 0;
};

}  // namespace morvelt::app
