#pragma once
// The transform menu in memory, for tests: records every menu shown and answers with the
// option at the scripted index of the menu's options in tree order (nothing: dismissed).

#include <cstddef>
#include <optional>
#include <vector>

#include "MorveltApp/Core/Libraries/TransformMenuView.h"

namespace morvelt::app {

class InMemoryTransformMenuView final : public TransformMenuView {
 public:
  struct Shown {
    std::vector<TransformMenuNode> nodes;
    std::optional<Point> at;
  };

  // The index (tree order) of the option the user picks next; nothing dismisses the menu.
  std::optional<std::size_t> pick;
  std::vector<Shown> shown;

  [[nodiscard]] std::optional<TransformOption> choose(const std::vector<TransformMenuNode>& nodes,
                                                      std::optional<Point> at) override {
    shown.push_back({nodes, at});
    if (!pick) return std::nullopt;
    std::size_t index = 0;
    for (const TransformMenuNode& node : nodes) {
      if (const auto* option = std::get_if<TransformOption>(&node.payload)) {
        if (index++ == *pick) return option->enabled ? std::optional(*option) : std::nullopt;
      } else if (const auto* submenu = std::get_if<TransformMenuNode::Submenu>(&node.payload)) {
        for (const TransformOption& entry : submenu->entries) {
          if (index++ == *pick) return entry.enabled ? std::optional(entry) : std::nullopt;
        }
      }
    }
    return std::nullopt;
  }
};

}  // namespace morvelt::app
