// Where a start's time goes, beside the floor that paints the desktop: every platform and host
// call both make during initModuleEx is timed with the hooks' call timer (its own time, without
// the timed calls made inside it), and what is left of the start is the module's own code
// between the calls. Each round starts both once, in turn; a figure is the median over the
// rounds. The timers come out again afterwards, so no other figure carries their cost.
#include <algorithm>
#include <map>

#include "bench/bench_measure.h"
#include "harness/hooks.h"

enum { Kvale, FloorPaint, Sides };
enum { WarmUpRounds = 2 };

struct CallSamples {
  std::string dll;
  std::vector<double> ownMs[Sides];  // per round; 0 when not called
  std::vector<double> firstMs[Sides];  // the first of the calls, per round
  long calls[Sides] = {0, 0};        // in one start
};

struct StartSamples {
  std::vector<double> totalMs[Sides];
  std::vector<double> outsideMs[Sides];  // the start less the calls' own time
  std::map<std::string, CallSamples> calls;
};

// One start of `module`, timed as a whole and call by call; the stop follows untimed.
static bool timedStart(const BenchModule& module, int side, int round, StartSamples* samples) {
  HWND host = benchHostWindow();
  drainMessages();
  hooks::clearCallTimes();
  double t0 = nowMs();
  int result = module.initModuleEx(host, (HINSTANCE)module.library, "");
  double totalMs = nowMs() - t0;
  std::vector<hooks::CallTime> times = hooks::callTimes(module.library);
  if (result != 0) return false;
  drainMessages();
  module.quitModule((HINSTANCE)module.library);
  drainMessages();
  double inCalls = 0;
  for (const hooks::CallTime& time : times) {
    inCalls += time.ownMs;
    if (time.calls == 0) continue;
    CallSamples& call = samples->calls[time.function];
    call.dll = time.dll;
    call.calls[side] = time.calls;
    call.ownMs[side].resize(round, 0.0);
    call.ownMs[side].push_back(time.ownMs);
    call.firstMs[side].resize(round, 0.0);
    call.firstMs[side].push_back(time.firstOwnMs);
  }
  samples->totalMs[side].push_back(totalMs);
  samples->outsideMs[side].push_back(totalMs - inCalls);
  return true;
}

static std::string callsText(long calls) {
  return std::to_string(calls) + (calls == 1 ? " call" : " calls");
}

// Where the module makes a call more than once, what the first of them took.
static std::string firstText(const CallSamples& call) {
  if (call.calls[Kvale] < 2) return "";
  return "; the first " + formatNumber(median(call.firstMs[Kvale]), 3) + " ms";
}

void measureStartCalls(const BenchContext& context, const CallComparison& comparison,
                       std::vector<Figure>* figures) {
  const std::string key = comparison.keyPrefix + "start_call";
  const BenchModule* modules[Sides] = {&context.kvale, comparison.floor};
  for (const BenchModule* module : modules) {
    if (hooks::installCallTimer(module->library) == 0) {
      figures->push_back(figureFailed(key + "s", "start, time per call",
                                      "no import could be timed"));
      return;
    }
  }
  const std::string configs[Sides] = {comparison.config, std::string()};
  StartSamples samples;
  int rounds = context.options.startRounds;
  for (int round = 0; round < WarmUpRounds + rounds; ++round) {
    StartSamples* kept = &samples;
    StartSamples discarded;
    if (round < WarmUpRounds) kept = &discarded;
    int index = round < WarmUpRounds ? 0 : round - WarmUpRounds;
    for (int step = 0; step < Sides; ++step) {
      int side = (round + step) % Sides;
      context.standin.configSetText(configs[side].c_str());
      if (!timedStart(*modules[side], side, index, kept)) {
        hooks::removeCallTimers();
        figures->push_back(figureFailed(key + "s", "start, time per call",
                                        "a module did not start"));
        return;
      }
    }
  }
  hooks::removeCallTimers();

  // Calls made in some rounds only count 0 in the others.
  std::vector<std::pair<double, std::string>> order;
  for (auto& entry : samples.calls) {
    for (int side = 0; side < Sides; ++side) {
      entry.second.ownMs[side].resize(rounds, 0.0);
      entry.second.firstMs[side].resize(rounds, 0.0);
    }
    order.push_back({median(entry.second.ownMs[Kvale]), entry.first});
  }
  std::sort(order.rbegin(), order.rend());

  const std::string& sides = comparison.sides;
  std::string count = "median, " + std::to_string(rounds) + " rounds, calls timed";
  figures->push_back(figureContext(
      key + "s_total", comparison.what + ", the whole start: " + sides + " (" + count + ")",
      formatNumber(median(samples.totalMs[Kvale]), 3) + " / " +
          formatNumber(median(samples.totalMs[FloorPaint]), 3) + " ms"));
  for (const auto& item : order) {
    const CallSamples& call = samples.calls[item.second];
    figures->push_back(figureContext(
        key + "_" + item.second,
        comparison.what + ", in " + item.second + " (" + call.dll + "): " + sides,
        formatNumber(median(call.ownMs[Kvale]), 3) + " / " +
            formatNumber(median(call.ownMs[FloorPaint]), 3) + " ms (" +
            callsText(call.calls[Kvale]) + " / " + callsText(call.calls[FloorPaint]) +
            firstText(call) + ")"));
  }
  figures->push_back(figureContext(
      key + "s_outside", comparison.what + ", outside the timed calls (own code): " + sides,
      formatNumber(median(samples.outsideMs[Kvale]), 3) + " / " +
          formatNumber(median(samples.outsideMs[FloorPaint]), 3) + " ms"));
}
