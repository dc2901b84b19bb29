#pragma once
// A heads-up display view that records what it is asked to show, for tests and console modes:
// plates take a fixed size per character, the screens are as set, and `movePointer` plays the
// pointer.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "MorveltApp/Core/Hud/CorrectionHUDView.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {

class InMemoryCorrectionHUDView final : public CorrectionHUDView {
 public:
  struct Shown {
    HUDPlate plate;
    SurfaceStyle style;
    InkAppearance appearance;
    ScreenRect frame;
  };

  HUDGeometry::Size fittingSize(const HUDPlate& plate, const SurfaceStyle& style) override {
    if (fixedSize) return *fixedSize;
    const auto widest = std::max(unicode::graphemeCount(plate.title), unicode::graphemeCount(plate.chords));
    return {28.0 + 7.0 * static_cast<double>(widest) + 2 * style.borderWidth, plate.chords.empty() ? 36.0 : 52.0};
  }
  void show(const HUDPlate& plate, const SurfaceStyle& style, InkAppearance appearance,
            const ScreenRect& frame) override {
    shown.push_back({plate, style, appearance, frame});
    visible = true;
    ignoresMouse = true;
  }
  void hide() override {
    if (visible) ++hides;
    visible = false;
  }
  [[nodiscard]] bool isVisible() const override { return visible; }
  void setIgnoresMouse(bool ignores) override { ignoresMouse = ignores; }
  [[nodiscard]] std::vector<HUDScreen> screens() const override { return screenList; }
  Registration watchPointer(std::function<void(ScreenPoint)> moved) override {
    *pointer = std::move(moved);
    return Registration([weak = std::weak_ptr<std::function<void(ScreenPoint)>>(pointer)] {
      if (auto p = weak.lock()) *p = nullptr;
    });
  }

  // Delivers a pointer position to the watch, if one is in place; whether one was.
  bool movePointer(ScreenPoint point) {
    if (!*pointer) return false;
    auto call = *pointer;
    call(point);
    return true;
  }
  [[nodiscard]] bool watchingPointer() const { return static_cast<bool>(*pointer); }
  [[nodiscard]] const Shown& last() const { return shown.back(); }

  std::optional<HUDGeometry::Size> fixedSize;
  std::vector<HUDScreen> screenList{HUDScreen{{0, 0, 1280, 800}, {0, 0, 1280, 776}, {}, {}}};
  std::vector<Shown> shown;
  bool visible = false;
  bool ignoresMouse = true;
  int hides = 0;

 private:
  std::shared_ptr<std::function<void(ScreenPoint)>> pointer = std::make_shared<std::function<void(ScreenPoint)>>();
};

}  // namespace morvelt::app
