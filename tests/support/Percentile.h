#pragma once
// The value at a share of a sample, for the benchmarks' p50/p95 figures.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace morvelt::testing {

// The value at share `p` (0 … 1) of the sorted values, the nearest rank; 0 for none.
inline double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

}  // namespace morvelt::testing
