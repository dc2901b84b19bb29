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
  void showAbout(const std::string& tier) override { aboutShown.push_back(tier); }

  InMemoryStatusItem status;
  std::size_t statusItemRequests = 0;
  // The build label of every About window shown, in order.
  std::vector<std::string> aboutShown;
};

}  // namespace morvelt::app
