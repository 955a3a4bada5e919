// The start with kValeDpiAware on against the same start with it off (the realistic
// configuration both times): the aware start also looks up SetThreadDpiAwarenessContext,
// switches the thread's context and back, and replaces the hidden window by one made in the
// per-monitor aware context. Then the share of that start spent in the module's own code, with
// every platform and host call timed (the context switches too, through the timed lookup), and
// where its time goes call by call.
#include <string.h>

#include "bench/bench_configs.h"
#include "bench/bench_measure.h"
#include "harness/hooks.h"

// These index the configurations, modules, timings and names alike, so all four arrays keep this
// order.
enum { VariantOff, VariantOn, VariantCount };
enum { WarmUpRounds = 2 };

static const double AwareGoal = 1.10;
static const double OwnShareGoalPercent = 1.0;
static const char* const VariantNames[VariantCount] = {"kvale.dll (kValeDpiAware off)",
                                                       "kvale.dll (kValeDpiAware on)"};

// The realistic text plus one line, so that a difference between the two starts comes from that
// setting alone.
static std::string awareConfig(const BenchContext& context) {
  return realisticConfig(context.desktopFolder) + "kValeDpiAware true\n";
}

// Both variants are the same module and differ only in their configuration. Each round gives one
// ratio, and the figure is the median of those ratios, not the ratio of the two medians printed
// beside it.
static void measureRatio(const BenchContext& context, std::vector<Figure>* figures) {
  const std::string configs[VariantCount] = {realisticConfig(context.desktopFolder),
                                             awareConfig(context)};
  const BenchModule* modules[VariantCount] = {&context.kvale, &context.kvale};
  std::vector<double> startMs[VariantCount], ratios;
  int rounds = context.options.startRounds;
  for (int round = 0; round < WarmUpRounds + rounds; ++round) {
    StartStop timing[VariantCount];
    int failed = 0;
    // One failed start ends the whole measurement with a single failed figure; the index handed
    // back picks the name to report.
    if (!timeVariantsInTurn(context, configs, modules, VariantCount, round, timing, &failed)) {
      figures->push_back(figureFailed("dpi_aware_start_ratio", "start with kValeDpiAware",
                                      std::string(VariantNames[failed]) + " did not start"));
      return;
    }
    if (round < WarmUpRounds) continue;
    for (int variant = 0; variant < VariantCount; ++variant) {
      startMs[variant].push_back(timing[variant].startMs);
    }
    // An aware start of 4.2 ms against 4.0 ms in the same round gives 1.05, within the goal of
    // 1.10. Pairing within a round keeps slow drift of the machine out of the ratio.
    ratios.push_back(timing[VariantOn].startMs / timing[VariantOff].startMs);
  }
  std::string count = "median, " + std::to_string(rounds) + " rounds";
  figures->push_back(figureAtMost(
      "dpi_aware_start_ratio",
      "start, realistic configuration with kValeDpiAware on / off (" + count + ")",
      median(ratios), 2, "x", AwareGoal));
  figures->push_back(figureContext(
      "dpi_aware_start_ms", "start time, median: kValeDpiAware off / on",
      formatNumber(median(startMs[VariantOff]), 3) + " / " +
          formatNumber(median(startMs[VariantOn]), 3) + " ms"));
}

// Own code is not timed directly: it is what remains of a start after the own times of all timed
// calls are taken off. The call timers stay in for the whole loop, so the totals here include
// their cost and should not be compared with those of measureRatio.
static void measureOwnShare(const BenchContext& context, std::vector<Figure>* figures) {
  const BenchModule& kvale = context.kvale;
  if (hooks::installCallTimer(kvale.library) == 0) {
    figures->push_back(figureFailed("dpi_aware_start_own_percent",
                                    "start with kValeDpiAware, own code", "no import timed"));
    return;
  }
  // Set once, since every round starts with the same text.
  context.standin.configSetText(awareConfig(context).c_str());
  std::vector<double> shares, ownMs, switches;
  int rounds = context.options.startRounds;
  bool started = true;
  for (int round = 0; round < WarmUpRounds + rounds && started; ++round) {
    drainMessages();
    // Cleared just before the start and read again before the stop, so that the times cover
    // initModuleEx alone and none of the calls made by quitModule or the message drains.
    hooks::clearCallTimes();
    double t0 = nowMs();
    started = kvale.initModuleEx(benchHostWindow(), (HINSTANCE)kvale.library, "") == 0;
    double totalMs = nowMs() - t0;
    std::vector<hooks::CallTime> times = hooks::callTimes(kvale.library);
    // A module that did not start is not stopped either. Leaving the loop here still reaches the
    // removal of the timers below.
    if (!started) break;
    drainMessages();
    kvale.quitModule((HINSTANCE)kvale.library);
    drainMessages();
    if (round < WarmUpRounds) continue;
    double inCalls = 0;
    long switchCalls = 0;
    for (const hooks::CallTime& time : times) {
      inCalls += time.ownMs;
      // Stays 0 when the lookup is not among the timed functions.
      if (strcmp(time.function, "SetThreadDpiAwarenessContext") == 0) switchCalls = time.calls;
    }
    // A start of 5.00 ms with 4.96 ms inside the calls leaves 0.04 ms, a share of 0.8 %.
    shares.push_back(100.0 * (totalMs - inCalls) / totalMs);
    ownMs.push_back(totalMs - inCalls);
    switches.push_back((double)switchCalls);
  }
  // Placed before the check for failure, so that the timers come out on both paths and do not slow
  // later measurements.
  hooks::removeCallTimers();
  if (!started) {
    figures->push_back(figureFailed("dpi_aware_start_own_percent",
                                    "start with kValeDpiAware, own code", "kvale.dll did not start"));
    return;
  }
  figures->push_back(figureAtMost(
      "dpi_aware_start_own_percent",
      "start with kValeDpiAware, outside the timed calls (own code), share of the start (median, " +
          std::to_string(rounds) + " rounds, calls timed)",
      median(shares), 2, " %", OwnShareGoalPercent));
  figures->push_back(figureContext(
      "dpi_aware_start_own_ms",
      "start with kValeDpiAware: own code; context switches timed as platform calls",
      formatNumber(median(ownMs), 3) + " ms; " + formatNumber(median(switches), 0) +
          " calls of SetThreadDpiAwarenessContext"));
}

// The ratio comes first, while no call timers are installed. The other two steps each put in their
// own timers and take them out again. In the last one only kvale.dll gets the aware configuration;
// the painting floor starts with an empty text.
void measureDpiAware(const BenchContext& context, std::vector<Figure>* figures) {
  measureRatio(context, figures);
  measureOwnShare(context, figures);
  // Where the aware start's time goes, call by call.
  CallComparison calls = {"dpi_aware_", "start with kValeDpiAware", "kvale.dll / painting floor",
                          awareConfig(context), &context.floorPaint};
  measureStartCalls(context, calls, figures);
}
