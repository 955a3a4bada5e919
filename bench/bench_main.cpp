// kvale-bench.exe: measures kvale.dll beside a floor module and an empty window procedure under
// the stand-in host, and prints the figures: a markdown table, or with --tsv one tab-separated
// line per figure (figure, key, label, value, goal, verdict) for scripts.
//
// Options: --start-rounds N, --large-lines N, --wheel-rounds N, --wheel-block N, --clicks N,
// --click-time MS, --tsv; --two-monitors measures only the figures of a display with two
// monitors (the start with kValeAllMonitors, its calls, events), and needs such a display;
// --wallpaper measures only the wallpaper's figures (for looking into one of them).
// --icons only the icons' figures; --explorer only the comparison with Wine's own desktop.
// Exit status 0 when every figure was measured (goals met or not).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bench/bench_configs.h"
#include "bench/bench_measure.h"
#include "harness/hooks.h"

// GoalNone gives an empty cell, for figures that are only context. GoalFailed takes the default
// branch.
static const char* verdictText(GoalVerdict verdict) {
  switch (verdict) {
    case GoalMet: return "met";
    case GoalMissed: return "MISSED";
    case GoalNone: return "";
    default: return "FAILED";
  }
}

// Pointer size tells the build apart: 8 bytes is x86_64, otherwise i686 is assumed.
static const char* archName() { return sizeof(void*) == 8 ? "x86_64" : "i686"; }

// Wine's ntdll.dll exports wine_get_version and the one of Windows does not, so finding the export
// decides which name is printed.
static std::string platformName() {
  typedef const char*(__cdecl * VersionFn)(void);
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  VersionFn version = ntdll ? (VersionFn)(void*)GetProcAddress(ntdll, "wine_get_version") : NULL;
  return version ? std::string("Wine ") + version() : std::string("Windows");
}

// Options not given leave their targets untouched, so the defaults of BenchOptions and the
// caller's false flags stand. Parsing stops at the first bad argument, and options read before it
// have already been stored.
static bool parseOptions(int argc, char** argv, BenchOptions* options, bool* tsv,
                         bool* twoMonitors, bool* wallpaperOnly, bool* iconsOnly,
                         bool* explorerOnly) {
  struct Numeric {
    const char* name;
    int* value;
  };
  const Numeric numerics[] = {{"--start-rounds", &options->startRounds},
                              {"--large-lines", &options->largeLines},
                              {"--wheel-rounds", &options->wheelRounds},
                              {"--wheel-block", &options->wheelBlock},
                              {"--clicks", &options->clicks},
                              {"--click-time", &options->clickTimeMs}};
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--tsv") == 0) {
      *tsv = true;
      continue;
    }
    if (strcmp(argv[i], "--two-monitors") == 0) {
      *twoMonitors = true;
      continue;
    }
    if (strcmp(argv[i], "--wallpaper") == 0) {
      *wallpaperOnly = true;
      continue;
    }
    if (strcmp(argv[i], "--icons") == 0) {
      *iconsOnly = true;
      continue;
    }
    if (strcmp(argv[i], "--explorer") == 0) {
      *explorerOnly = true;
      continue;
    }
    bool known = false;
    for (const Numeric& numeric : numerics) {
      if (strcmp(argv[i], numeric.name) != 0) continue;
      // atoi gives 0 for text that does not begin with a number, so such text is refused together
      // with zero, negative values and a missing argument.
      if (i + 1 >= argc || atoi(argv[i + 1]) <= 0) {
        fprintf(stderr, "kvale-bench: %s needs a positive number\n", numeric.name);
        return false;
      }
      *numeric.value = atoi(argv[++i]);
      known = true;
    }
    if (!known) {
      fprintf(stderr, "kvale-bench: unknown option %s\n", argv[i]);
      return false;
    }
  }
  return true;
}

// The tab-separated form starts each line with the word "figure" and carries the key, which the
// table leaves out. It also omits the heading with architecture and platform, so scripts read
// figure lines alone.
static void printFigures(const std::vector<Figure>& figures, bool tsv) {
  if (tsv) {
    for (const Figure& f : figures) {
      printf("figure\t%s\t%s\t%s\t%s\t%s\n", f.key.c_str(), f.label.c_str(), f.value.c_str(),
             f.goal.c_str(), verdictText(f.verdict));
    }
    return;
  }
  printf("kvale-bench, %s, %s\n\n", archName(), platformName().c_str());
  printf("| figure | value | goal | verdict |\n|---|---|---|---|\n");
  for (const Figure& f : figures) {
    printf("| %s | %s | %s | %s |\n", f.label.c_str(), f.value.c_str(), f.goal.c_str(),
           verdictText(f.verdict));
  }
}

// Fills the context that the measurements share and stops at the first failure, with the reason in
// `why`. The heap counter needs kvale.dll loaded, and the sinks can be set only after findStandin
// has filled the call pointers, so those steps must stay in this order.
static bool prepare(BenchContext* context, std::string* why) {
  context->dir = programDir();
  if (!loadModule(&context->kvale, context->dir + "kvale.dll", why)) return false;
  if (!loadModule(&context->floor, context->dir + "floor.dll", why)) return false;
  if (!loadModule(&context->floorPaint, context->dir + "floor-paint.dll", why)) return false;
  if (!loadModule(&context->floorPaintAll, context->dir + "floor-paint-all.dll", why)) return false;
  if (!findStandin(&context->standin, why)) return false;
  // With no import hooked, the allocation counts would have nothing behind them and a goal of zero
  // allocations would be met without a measurement. The run therefore ends here.
  if (hooks::installHeapCounter(context->kvale.library) == 0) {
    *why = "kvale.dll imports no heap function to count";
    return false;
  }
  context->standin.setTraceSink(NULL, NULL);
  context->standin.setRunSink(NULL, NULL);
  context->desktopFolder = benchDesktopFolder();
  if (context->desktopFolder.empty()) {
    *why = "cannot make the desktop folder";
    return false;
  }
  // Creating the window now reports a failure before any measurement and makes this thread its
  // owner, the one that later dispatches messages.
  if (benchHostWindow() == NULL) {
    *why = "cannot create the host window";
    return false;
  }
  return true;
}

// Returns 2 for bad options, and 1 when preparation fails or a figure could not be measured. A
// missed goal still gives 0.
int main(int argc, char** argv) {
  BenchContext context;
  bool tsv = false;
  bool twoMonitors = false, wallpaperOnly = false, iconsOnly = false, explorerOnly = false;
  if (!parseOptions(argc, argv, &context.options, &tsv, &twoMonitors, &wallpaperOnly, &iconsOnly,
                    &explorerOnly)) {
    return 2;
  }
  std::string why;
  if (!prepare(&context, &why)) {
    fprintf(stderr, "kvale-bench: %s\n", why.c_str());
    return 1;
  }
  std::vector<Figure> figures;
  // The first flag in this chain wins: --two-monitors together with --icons measures the two
  // monitors only.
  if (twoMonitors) {
    measureTwoMonitors(context, &figures);
  } else if (wallpaperOnly) {
    measureWallpaper(context, &figures);
  } else if (iconsOnly) {
    measureIcons(context, &figures);
  } else if (explorerOnly) {
    measureExplorer(context, &figures);
  } else {
    measureSize(context, &figures);
    measureStart(context, &figures);
    // The empty prefix leaves the keys of this comparison as they are, while the two-monitor run
    // puts its own prefix before them.
    CallComparison realistic = {"", "start, realistic configuration",
                                "realistic / painting floor",
                                realisticConfig(context.desktopFolder), &context.floorPaint};
    measureStartCalls(context, realistic, &figures);
    measureWheel(context, &figures);
    measureClickDelay(context, &figures);
    measureDpiAware(context, &figures);
    measureDropWait(context, &figures);
    measureOleDrops(context, &figures);
    measureWallpaper(context, &figures);
    measureIcons(context, &figures);
    measureExplorer(context, &figures);
  }
  // Printing comes before the check for failures, so a run that exits with 1 still shows the
  // figures it got.
  printFigures(figures, tsv);
  for (const Figure& f : figures) {
    if (f.verdict == GoalFailed) return 1;
  }
  return 0;
}
