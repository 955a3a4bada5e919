// The measurements. Each appends its figures; none of them asserts anything.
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
  BenchModule floorPaintAll;  // the same over the virtual screen
  StandinCalls standin;
  std::string desktopFolder;
};

// One start of the module with the configuration set now, and its stop, each timed; the heap
// allocations of the start. False when it did not start.
struct StartStop {
  double startMs;
  double stopMs;
  long startAllocations;
};
bool timeStartStop(const BenchModule& module, StartStop* timing);
// One round: each of `count` variants (module and configuration) started and stopped once, in an
// order that turns with `round` so that no variant always goes first. False, with the variant
// that did not start in *failed, when one did not.
bool timeVariantsInTurn(const BenchContext& context, const std::string* configs,
                        const BenchModule* const* modules, int count, int round,
                        StartStop* timing, int* failed);

void measureSize(const BenchContext& context, std::vector<Figure>* figures);
void measureStart(const BenchContext& context, std::vector<Figure>* figures);
// A start of kvale.dll with `config` beside one of `floor`, call by call.
struct CallComparison {
  std::string keyPrefix;  // before "start_call..."
  std::string what;       // "start" or the like, leading each label
  std::string sides;      // "realistic / painting floor"
  std::string config;
  const BenchModule* floor;
};
void measureStartCalls(const BenchContext& context, const CallComparison& comparison,
                       std::vector<Figure>* figures);
// Only on a display with two monitors or more: the start with kValeAllMonitors against the
// painting floor over the virtual screen, its calls, and the heap calls of events meanwhile.
void measureTwoMonitors(const BenchContext& context, std::vector<Figure>* figures);
void measureWheel(const BenchContext& context, std::vector<Figure>* figures);
// The start with kValeDpiAware on against off, and its own code's share.
void measureDpiAware(const BenchContext& context, std::vector<Figure>* figures);
void measureClickDelay(const BenchContext& context, std::vector<Figure>* figures);
// The host thread's longest wait while a 1 GiB drop is copied, with and without
// kValeCopyInBackground.
void measureDropWait(const BenchContext& context, std::vector<Figure>* figures);
// OLE drops: the host thread's longest wait while a 1 GiB virtual file is dropped with
// kValeCopyInBackground, and the time of one DragOver.
void measureOleDrops(const BenchContext& context, std::vector<Figure>* figures);
// A 24 MP JPEG as the wallpaper: the erase from the cache against PaintDesktop, the host thread's
// longest wait at the start and at a display change, the time to the picture, the memory.
void measureWallpaper(const BenchContext& context, std::vector<Figure>* figures);
// The desktop's icons over 100 and 1000 files: the time to all shown, the host thread's waits,
// the paint against the desktop without them, the memory per icon.
void measureIcons(const BenchContext& context, std::vector<Figure>* figures);
// Wine's own desktop and the module showing the same 100 shortcuts, timed from the screen.
void measureExplorer(const BenchContext& context, std::vector<Figure>* figures);

#endif
