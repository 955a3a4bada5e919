// The host configurations the measurements start the module with.
#ifndef KVALE_BENCH_BENCH_CONFIGS_H
#define KVALE_BENCH_BENCH_CONFIGS_H

#include <string>

// Every source bound for all four modifier combinations, a custom work area cleared at stop, a
// desktop folder that exists, double-click discrimination on.
std::string realisticConfig(const std::string& desktopFolder);
// The realistic configuration with `linesPerKey` binding lines on each of the six binding keys
// (the four modifier names first, then distinct other modifiers, so every line is kept).
std::string largeConfig(const std::string& desktopFolder, int linesPerKey);
// Only the left button bound, discrimination on, with the given double-click time.
std::string clickConfig(int doubleClickTimeMs);

// Command texts the configurations bind, for the run sink to recognise.
extern const char WheelAwayCommand[];  // the wheel turned away, no modifier
extern const char ClickCommand[];      // a left click, no modifier

// A folder under the temporary directory, made if missing; empty when it cannot be made.
std::string benchDesktopFolder();

#endif
