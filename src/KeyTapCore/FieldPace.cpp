#include "KeyTapCore/FieldPace.h"

#include <algorithm>
#include <cmath>

namespace morvelt::keytap {

namespace {
std::uint64_t defaultOf(FieldPace::Kind kind) {
  return kind == FieldPace::Kind::key ? FieldPace::defaultKeyNS : FieldPace::defaultReadNS;
}
}  // namespace

void FieldPace::measured(std::int32_t pid, Kind kind, std::uint64_t tookNS, std::uint64_t atNS) {
  auto it = std::find_if(processes_.begin(), processes_.end(), [&](const Process& p) { return p.pid == pid; });
  if (it == processes_.end()) {
    if (processes_.size() >= processes) {
      processes_.erase(std::min_element(processes_.begin(), processes_.end(),
                                        [](const Process& a, const Process& b) { return a.lastNS < b.lastNS; }));
    }
    processes_.push_back(Process{pid, atNS, {}});
    it = processes_.end() - 1;
  }
  it->lastNS = atNS;
  Samples& s = it->kinds[static_cast<std::size_t>(kind)];
  s.ring[s.next] = Sample{tookNS, atNS};
  s.next = (s.next + 1) % window;
  s.count = std::min(s.count + 1, window);
}

std::uint64_t FieldPace::expected(std::int32_t pid, Kind kind, std::uint64_t nowNS) const {
  const std::uint64_t fallback = defaultOf(kind);
  const auto it = std::find_if(processes_.begin(), processes_.end(), [&](const Process& p) { return p.pid == pid; });
  if (it == processes_.end()) return fallback;
  const Samples& s = it->kinds[static_cast<std::size_t>(kind)];
  if (s.count == 0) return fallback;
  std::array<std::uint64_t, window> took{};
  for (std::size_t i = 0; i < s.count; ++i) {
    const Sample& sample = s.ring[i];
    if (sample.tookNS <= fallback) {
      took[i] = sample.tookNS;
      continue;
    }
    const double age = nowNS > sample.atNS ? static_cast<double>(nowNS - sample.atNS) : 0.0;
    const double excess = static_cast<double>(sample.tookNS - fallback) *
                          std::exp2(-age / static_cast<double>(halfLifeNS));
    took[i] = fallback + static_cast<std::uint64_t>(excess);
  }
  // Of 24, the slowest three go uncounted; of two to ten, the slowest.
  const std::size_t counted = s.count < 2 ? s.count : s.count - (s.count + uncountedPer - 1) / uncountedPer;
  std::nth_element(took.begin(), took.begin() + static_cast<std::ptrdiff_t>(counted - 1),
                   took.begin() + static_cast<std::ptrdiff_t>(s.count));
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < counted; ++i) sum += took[i];
  return sum / counted;
}

}  // namespace morvelt::keytap
