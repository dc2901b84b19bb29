#include "LayoutXkb/InMemoryLayoutSource.h"

#include "LayoutCore/KeyLayoutDecoder.h"

namespace morvelt::xkb {

InMemoryLayoutSource::InMemoryLayoutSource(std::vector<layout::InstalledLayout> layouts,
                                           std::optional<std::string> current, std::uint32_t keyboardType)
    : layouts_(std::move(layouts)), current_(std::move(current)), keyboardType_(keyboardType) {}

layout::InstalledLayout InMemoryLayoutSource::installed(const layout::LayoutTable& table, bool enabled,
                                                        std::string localizedName) {
  layout::InstalledLayout l;
  l.sourceID = table.sourceID();
  l.localizedName = localizedName.empty() ? table.sourceID() : std::move(localizedName);
  l.keyLayoutData = layout::KeyLayoutDecoder::encode(table);
  l.isASCIICapable = table.stroke("a").has_value();
  l.isEnabled = enabled;
  return l;
}

void InMemoryLayoutSource::setLayouts(std::vector<layout::InstalledLayout> layouts) {
  std::lock_guard lock(mutex_);
  layouts_ = std::move(layouts);
}

void InMemoryLayoutSource::setCurrent(std::optional<std::string> sourceID) {
  std::lock_guard lock(mutex_);
  current_ = std::move(sourceID);
}

void InMemoryLayoutSource::setKeyboardType(std::uint32_t keyboardType) {
  std::lock_guard lock(mutex_);
  keyboardType_ = keyboardType;
}

std::vector<layout::InstalledLayout> InMemoryLayoutSource::installedKeyboardLayouts() {
  ++installedQueries_;
  std::lock_guard lock(mutex_);
  return layouts_;
}

std::optional<std::string> InMemoryLayoutSource::currentKeyboardLayoutSourceID() {
  std::lock_guard lock(mutex_);
  return current_;
}

std::uint32_t InMemoryLayoutSource::currentKeyboardType() {
  std::lock_guard lock(mutex_);
  return keyboardType_;
}

}  // namespace morvelt::xkb
