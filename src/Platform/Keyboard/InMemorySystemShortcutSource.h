#pragma once
// The desktop's shortcuts as a fixed list, for tests and console modes; counts its readings.

#include <vector>

#include "Platform/Keyboard/SystemShortcutSource.h"

namespace morvelt {

class InMemorySystemShortcutSource final : public SystemShortcutSource {
 public:
  std::vector<SystemShortcut> list;
  int reads = 0;

  [[nodiscard]] std::vector<SystemShortcut> shortcuts() override {
    ++reads;
    return list;
  }
};

}  // namespace morvelt
