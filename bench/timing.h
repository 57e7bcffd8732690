// Timing helpers shared by the benchmark programs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace zandrel::bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One timed step of a benchmark: its times over the rounds and what it found or made.
struct Step {
  const char* name;
  std::vector<double> ms;
  size_t found = 0;  // what the step found or made, for the line
};

// A line per step and one for all steps: the median and the fastest round, in milliseconds.
inline void PrintSteps(const std::vector<Step>& steps, const std::vector<double>& totals) {
  for (const Step& step : steps)
    std::printf("  %-24s %9.2f %9.2f   (%zu)\n", step.name, Median(step.ms),
                *std::min_element(step.ms.begin(), step.ms.end()), step.found);
  std::printf("  %-24s %9.2f %9.2f\n", "all steps", Median(totals),
              *std::min_element(totals.begin(), totals.end()));
}

}  // namespace zandrel::bench
