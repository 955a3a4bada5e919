// The figures the benchmark prints, and the statistics they are made of.
#ifndef KVALE_BENCH_BENCH_FIGURES_H
#define KVALE_BENCH_BENCH_FIGURES_H

#include <string>
#include <vector>

enum GoalVerdict { GoalMet, GoalMissed, GoalNone, GoalFailed };

struct Figure {
  std::string key;    // stable name, for scripts
  std::string label;  // what was measured
  std::string value;
  std::string goal;   // empty when the figure is context for another
  GoalVerdict verdict;
};

double median(std::vector<double> values);
double maximum(const std::vector<double>& values);
std::string formatNumber(double value, int decimals);

// A figure with a goal "<= limit": met when value <= limit.
Figure figureAtMost(const std::string& key, const std::string& label, double value,
                    int decimals, const std::string& unit, double limit);
Figure figureContext(const std::string& key, const std::string& label, const std::string& value);
// A measurement that could not be made.
Figure figureFailed(const std::string& key, const std::string& label, const std::string& why);

#endif
