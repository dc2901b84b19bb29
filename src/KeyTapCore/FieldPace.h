#pragma once
// How fast the fields of a process have lately shown the program's typing where each key waits
// for the field (an input method in the key path): the time from a key's post to the field
// showing it, and the time a whole read of the field takes. The estimate is the mean of the
// recent samples but their slowest tenth: a word's keys take about their mean each, and a key or
// two held up (the program stopped a moment) among many move it little. Each sample's excess
// over the default fades with its age, so that a field slow a while ago, whose words were left
// as typed since (and so measured nothing), is tried again once it may be fast. Before anything
// is measured the default stands.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvelt::keytap {

class FieldPace {
 public:
  enum class Kind : std::uint8_t { key, read };

  // The samples kept per process and kind; of those, one in ten (rounded up, the slowest) is not
  // counted, once there are two.
  static constexpr std::size_t window = 24;
  static constexpr std::size_t uncountedPer = 10;
  // A sample's excess over the default halves every so long.
  static constexpr std::uint64_t halfLifeNS = 4'000'000'000;
  // Before anything is measured, the fast end of a quiet desktop: a key through an input method
  // into a field (25 to 45 ms), and a whole read (3 to 26 ms). A first word is tried, and measured.
  static constexpr std::uint64_t defaultKeyNS = 25'000'000;
  static constexpr std::uint64_t defaultReadNS = 10'000'000;
  // The processes remembered; the one measured longest ago makes room.
  static constexpr std::size_t processes = 8;

  void measured(std::int32_t pid, Kind kind, std::uint64_t tookNS, std::uint64_t atNS);
  // What one key or read in the process is expected to take at `nowNS`.
  [[nodiscard]] std::uint64_t expected(std::int32_t pid, Kind kind, std::uint64_t nowNS) const;

 private:
  struct Sample {
    std::uint64_t tookNS = 0;
    std::uint64_t atNS = 0;
  };
  struct Samples {
    std::array<Sample, window> ring{};
    std::size_t next = 0;
    std::size_t count = 0;
  };
  struct Process {
    std::int32_t pid = 0;
    std::uint64_t lastNS = 0;
    std::array<Samples, 2> kinds{};
  };
  std::vector<Process> processes_;
};

}  // namespace morvelt::keytap
