// The four measurements. Each appends its figures; none of them asserts anything.
#ifndef KVALE_BENCH_BENCH_MEASURE_H
#define KVALE_BENCH_BENCH_MEASURE_H

#include <vector>

#include "bench/bench_figures.h"
#include "bench/bench_host.h"

struct BenchOptions {
  int startRounds = 31;      // start/stop pairs of each kind
  int largeLines = 1000;     // binding lines per key in the large configuration
  int wheelRounds = 31;      // blocks of wheel messages to each window
  int wheelBlock = 2000;     // messages per block
  int clicks = 200;
  int clickTimeMs = 100;     // kValeDoubleClickTime of the click measurement
};

struct BenchContext {
  BenchOptions options;
  std::string dir;  // where kvale.dll, floor.dll, floor-paint.dll and lsapi.dll are
  BenchModule kvale;
  BenchModule floor;       // registers, creates, shows
  BenchModule floorPaint;  // the same, and paints the desktop when erased
  StandinCalls standin;
  std::string desktopFolder;
};

void measureSize(const BenchContext& context, std::vector<Figure>* figures);
void measureStart(const BenchContext& context, std::vector<Figure>* figures);
void measureWheel(const BenchContext& context, std::vector<Figure>* figures);
void measureClickDelay(const BenchContext& context, std::vector<Figure>* figures);

#endif
