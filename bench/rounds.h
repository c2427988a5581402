// Round counts and medians shared by the benchmarks that time two sides in
// alternating rounds.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quarn::bench {

// QUARN_BENCH_ROUNDS when set to a positive number, else `fallback`.
inline int bench_rounds(int fallback) {
  const char* value = std::getenv("QUARN_BENCH_ROUNDS");
  int n = value ? std::atoi(value) : 0;
  return n > 0 ? n : fallback;
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace quarn::bench
