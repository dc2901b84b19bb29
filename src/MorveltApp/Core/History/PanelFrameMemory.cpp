/*
 * Stores one panel size as a small JSON object under a single settings key and reads it back only
 * when both numbers are usable. Writing goes through the reader first, so a size already kept
 * causes no second write. Without a store, reading gives nothing and keeping does nothing.
 */
#include "MorveltApp/Core/History/PanelFrameMemory.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "MorveltApp/Core/History/PanelPlacement.h"

namespace morvelt::app {

PanelFrameMemory::PanelFrameMemory(std::shared_ptr<SettingsStore> store, std::string_view key)
    : store_(std::move(store)), key_(key) {}

std::optional<ScreenRect> PanelFrameMemory::size() const {
  if (!store_) return std::nullopt;
  const auto text = store_->data(key_);
  if (!text) return std::nullopt;
  // With exceptions off, broken text gives a discarded value instead of throwing, and the object
  // test below turns it away.
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto width = json.find("width");
  const auto height = json.find("height");
  if (width == json.end() || height == json.end() || !width->is_number() || !height->is_number()) return std::nullopt;
  const double w = width->get<double>();
  const double h = height->get<double>();
  // A size the panel cannot take (below its minimum, or absurdly large) is no kept size.
  constexpr double ceiling = 100000;
  if (!std::isfinite(w) || !std::isfinite(h) || w < PanelPlacement::minimumWidth || h < PanelPlacement::minimumHeight ||
      w > ceiling || h > ceiling) {
    return std::nullopt;
  }
  return ScreenRect{0, 0, w, h};
}

void PanelFrameMemory::keep(const ScreenRect& frame) {
  if (!store_ || frame.width <= 0 || frame.height <= 0) return;
  // A stored value that size() rejects counts as none here, so it is overwritten.
  if (const auto kept = size(); kept && kept->width == frame.width && kept->height == frame.height) return;
  nlohmann::json json{{"width", frame.width}, {"height", frame.height}};
  store_->set(json.dump(), key_);
}

}  // namespace morvelt::app
