/*
 * Reduces samples to one number and wraps results as figures ready to print. Values become text
 * here, so a verdict has to be settled while the number is still at hand, as figureAtMost does.
 */
#include "bench/bench_figures.h"

#include <stdio.h>

#include <algorithm>

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 1, 2, 3, 10 gives 2.5. No samples give 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2;
}

double maximum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

std::string formatNumber(double value, int decimals) {
  char text[64];
  snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

Figure figureAtMost(const std::string& key, const std::string& label, double value,
                    int decimals, const std::string& unit, double limit) {
  Figure figure;
  figure.key = key;
  figure.label = label;
  figure.value = formatNumber(value, decimals) + unit;
  figure.goal = "<= " + formatNumber(limit, decimals) + unit;
  // Compares the unrounded value: 16.004 against 16 prints as 16.00 with two decimals, yet misses.
  figure.verdict = value <= limit ? GoalMet : GoalMissed;
  return figure;
}

Figure figureContext(const std::string& key, const std::string& label, const std::string& value) {
  Figure figure;
  figure.key = key;
  figure.label = label;
  figure.value = value;
  figure.verdict = GoalNone;
  return figure;
}

Figure figureFailed(const std::string& key, const std::string& label, const std::string& why) {
  Figure figure;
  figure.key = key;
  figure.label = label;
  figure.value = "not measured: " + why;
  figure.verdict = GoalFailed;
  return figure;
}
