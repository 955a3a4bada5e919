// Start time of initModuleEx against the floor module, with the realistic and the large
// configuration. Each round times one start (and its matching stop) of every variant, in an
// order that rotates from round to round; a figure is the median over the rounds of the
// per-round ratio. Two variants are context for the reading: kvale.dll with an empty
// configuration (its start without any configuration to read) and the floor that also paints
// the desktop (what the painting alone costs).
#include "bench/bench_configs.h"
#include "bench/bench_measure.h"
#include "harness/hooks.h"

// A variant's value is its index in VariantNames and in the configs, modules, timing and
// allocations arrays, so a new variant must take the same place in each of them. VariantCount
// stays last, because it gives the arrays their size.
enum {
  VariantFloor,
  VariantFloorPaint,
  VariantEmpty,
  VariantRealistic,
  VariantLarge,
  VariantCount
};
// These rounds are run and checked like the others, but their times are dropped.
enum { WarmUpRounds = 2 };

static const double RealisticGoal = 1.10;
static const double LargeGoal = 1.50;
// The stand-in reads at most this much configuration text; more would be cut off unseen.
static const size_t ConfigTextLimit = 1024 * 1024;

static const char* const VariantNames[VariantCount] = {
    "floor.dll", "floor-paint.dll", "kvale.dll (empty configuration)",
    "kvale.dll (realistic configuration)", "kvale.dll (large configuration)"};

// Each timed span holds nothing but the module's own call. A nonzero result from initModuleEx
// gives false: quitModule is then not called, and startMs and stopMs stay unset, so the caller
// must not read them.
bool timeStartStop(const BenchModule& module, StartStop* timing) {
  HWND host = benchHostWindow();
  // Messages left by the variant before are dispatched now, so that they are not charged to this
  // start.
  drainMessages();
  long allocationsBefore = hooks::heapCalls().allocations;
  double t0 = nowMs();
  int result = module.initModuleEx(host, (HINSTANCE)module.library, "");
  double t1 = nowMs();
  // Counted before the messages are drained, so allocations made while dispatching them stay out.
  timing->startAllocations = hooks::heapCalls().allocations - allocationsBefore;
  if (result != 0) return false;
  // What the start left in the queue is handled between the two spans and counts in neither.
  drainMessages();
  double t2 = nowMs();
  module.quitModule((HINSTANCE)module.library);
  double t3 = nowMs();
  drainMessages();
  timing->startMs = t1 - t0;
  timing->stopMs = t3 - t2;
  return true;
}

// Results are stored by variant, not by step: of 5 variants, round 3 runs 3, 4, 0, 1, 2, and each
// still fills its own entry. The first failure ends the round with its variant in *failed, and the
// entries of those not yet run stay unfilled.
bool timeVariantsInTurn(const BenchContext& context, const std::string* configs,
                        const BenchModule* const* modules, int count, int round,
                        StartStop* timing, int* failed) {
  for (int step = 0; step < count; ++step) {
    int variant = (round + step) % count;
    // Set before each start, for the floors too, so that no variant starts with the text of the
    // one before it.
    context.standin.configSetText(configs[variant].c_str());
    if (!timeStartStop(*modules[variant], &timing[variant])) {
      *failed = variant;
      return false;
    }
  }
  return true;
}

// The variants array picks and orders the columns: place i of the text is the median of
// values[variants[i]].
static std::string medianMs(const std::vector<double>* values, const int* variants, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += (i == 0 ? "" : " / ") + formatNumber(median(values[variants[i]]), 3);
  }
  return text + " ms";
}

// Every kept binding line costs the module at least its four text copies: fewer allocations
// mean the lines did not reach it, and the figure would measure something else.
static bool bindingsWereRead(const StartStop* timing, int largeLines) {
  // The realistic start must reach 4 * 4 * 6 = 96 allocations; with 100 lines on each of the 6
  // binding keys the large one must reach 4 * 100 * 6 = 2400.
  return timing[VariantRealistic].startAllocations >= 4 * 4 * 6 &&
         timing[VariantLarge].startAllocations >= 4L * largeLines * 6;
}

void measureStart(const BenchContext& context, std::vector<Figure>* figures) {
  const int largeLines = context.options.largeLines;
  const std::string configs[VariantCount] = {
      std::string(), std::string(), std::string(), realisticConfig(context.desktopFolder),
      largeConfig(context.desktopFolder, largeLines)};
  // Checked before any module starts; a single failed figure then stands in for all the start
  // figures.
  if (configs[VariantLarge].size() > ConfigTextLimit) {
    figures->push_back(figureFailed("start_ratio", "start time",
                                    "the large configuration exceeds the stand-in's 1 MiB"));
    return;
  }
  // The last three are the same module, so only the configuration text tells them apart.
  const BenchModule* modules[VariantCount] = {&context.floor, &context.floorPaint,
                                              &context.kvale, &context.kvale, &context.kvale};
  std::vector<double> startMs[VariantCount];
  std::vector<double> stopMs[VariantCount];
  std::vector<double> realisticRatios;
  std::vector<double> largeRatios;
  std::vector<double> emptyRatios;
  std::vector<double> paintRatios;
  std::vector<double> realisticOverPaintRatios;
  std::vector<double> startStopRatios;
  // Overwritten in each counted round: the figure shows the last round's counts, not a median.
  long allocations[VariantCount] = {0, 0, 0, 0, 0};

  int rounds = context.options.startRounds;
  for (int round = 0; round < WarmUpRounds + rounds; ++round) {
    StartStop timing[VariantCount];
    int failed = 0;
    if (!timeVariantsInTurn(context, configs, modules, VariantCount, round, timing, &failed)) {
      figures->push_back(figureFailed("start_ratio", "start time",
                                      std::string(VariantNames[failed]) + " did not start"));
      return;
    }
    // This runs in the warm-up rounds too, so a configuration that did not arrive ends the measure
    // early. It needs all variants to have started, since it reads their timing.
    if (!bindingsWereRead(timing, largeLines)) {
      figures->push_back(figureFailed("start_ratio", "start time",
                                      "kvale.dll did not read the binding lines"));
      return;
    }
    if (round < WarmUpRounds) continue;
    for (int variant = 0; variant < VariantCount; ++variant) {
      startMs[variant].push_back(timing[variant].startMs);
      stopMs[variant].push_back(timing[variant].stopMs);
      allocations[variant] = timing[variant].startAllocations;
    }
    // Dividing within the round lets a passing slowdown cancel out: 11 ms over 10 ms and 22 ms
    // over 20 ms both give 1.1.
    double floorMs = timing[VariantFloor].startMs;
    realisticRatios.push_back(timing[VariantRealistic].startMs / floorMs);
    largeRatios.push_back(timing[VariantLarge].startMs / floorMs);
    emptyRatios.push_back(timing[VariantEmpty].startMs / floorMs);
    paintRatios.push_back(timing[VariantFloorPaint].startMs / floorMs);
    realisticOverPaintRatios.push_back(timing[VariantRealistic].startMs /
                                       timing[VariantFloorPaint].startMs);
    // Work a start leaves undone shows up in the stop: the sum keeps both honest.
    startStopRatios.push_back(
        (timing[VariantRealistic].startMs + timing[VariantRealistic].stopMs) /
        (floorMs + timing[VariantFloor].stopMs));
  }

  std::string count = "median, " + std::to_string(rounds) + " rounds";
  figures->push_back(figureAtMost("start_ratio_realistic",
                                  "start, realistic configuration / floor (" + count + ")",
                                  median(realisticRatios), 2, "x", RealisticGoal));
  figures->push_back(figureAtMost("start_ratio_large",
                                  "start, " + std::to_string(largeLines) +
                                      " lines on each of the 6 binding keys / floor (" + count +
                                      ")",
                                  median(largeRatios), 2, "x", LargeGoal));
  figures->push_back(figureContext("start_ratio_empty", "start, empty configuration / floor",
                                   formatNumber(median(emptyRatios), 2) + "x"));
  figures->push_back(figureContext("start_ratio_floor_paint",
                                   "start, floor that paints the desktop / floor",
                                   formatNumber(median(paintRatios), 2) + "x"));
  figures->push_back(figureContext(
      "start_ratio_realistic_over_paint",
      "start, realistic configuration / floor that paints the desktop",
      formatNumber(median(realisticOverPaintRatios), 2) + "x"));
  figures->push_back(figureContext("start_stop_ratio_realistic",
                                   "start and stop together, realistic configuration / floor",
                                   formatNumber(median(startStopRatios), 2) + "x"));
  // Must match the order of the names in the two labels below, which are written by hand.
  const int order[VariantCount] = {VariantFloor, VariantFloorPaint, VariantEmpty,
                                   VariantRealistic, VariantLarge};
  figures->push_back(figureContext(
      "start_ms", "start time, median: floor / floor-paint / empty / realistic / large",
      medianMs(startMs, order, VariantCount)));
  figures->push_back(figureContext(
      "stop_ms", "stop time, median: floor / floor-paint / empty / realistic / large",
      medianMs(stopMs, order, VariantCount)));
  figures->push_back(figureContext(
      "start_allocations", "heap allocations of one start: empty / realistic / large",
      std::to_string(allocations[VariantEmpty]) + " / " +
          std::to_string(allocations[VariantRealistic]) + " / " +
          std::to_string(allocations[VariantLarge])));
}
