#include "Platform/Linux/Desktop/HeldKeyRecord.h"

namespace morvelt::linux_desktop {

bool HeldKeyRecord::pressed(std::uint8_t keycode) {
  if (held_.test(keycode)) return false;
  held_.set(keycode);
  return true;
}

bool HeldKeyRecord::released(std::uint8_t keycode) {
  if (!held_.test(keycode)) return false;
  held_.reset(keycode);
  return true;
}

std::vector<std::uint8_t> HeldKeyRecord::keys() const {
  std::vector<std::uint8_t> out;
  for (unsigned k = 0; k < held_.size(); ++k) {
    if (held_.test(k)) out.push_back(static_cast<std::uint8_t>(k));
  }
  return out;
}

std::vector<std::uint8_t> HeldKeyRecord::leftDown(std::span<const std::uint8_t> down,
                                                  std::span<const std::uint8_t> recorded) {
  std::bitset<256> seen;
  std::vector<std::uint8_t> out;
  for (const std::uint8_t k : recorded) {
    if (seen.test(k) || k / 8U >= down.size() || ((down[k / 8U] >> (k % 8U)) & 1U) == 0) continue;
    seen.set(k);
    out.push_back(k);
  }
  return out;
}

}  // namespace morvelt::linux_desktop
