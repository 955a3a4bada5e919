// The shipped DLL's size on disk and the DLLs it imports from.
#include <ctype.h>

#include "bench/bench_measure.h"
#include "harness/pe_tables.h"

static const double SizeGoalKiB = 48;

// The DLLs the module may import: those every Windows installation has, and the host's own.
// Anything else (a compiler's runtime above all) would have to ship beside the module.
static bool isAllowedImport(const std::string& dll) {
  std::string lower;
  for (char c : dll) lower += (char)tolower((unsigned char)c);
  lower = lower.substr(0, lower.find(' '));  // without the "(delay-loaded)" note
  static const char* const Allowed[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll",
                                        "advapi32.dll", "shlwapi.dll", "ole32.dll", "ntdll.dll",
                                        "msvcrt.dll",   "lsapi.dll"};
  for (const char* allowed : Allowed) {
    if (lower == allowed) return true;
  }
  return false;
}

void measureSize(const BenchContext& context, std::vector<Figure>* figures) {
  std::string path = context.dir + "kvale.dll";
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    double kib = (double)data.nFileSizeLow / 1024.0;
    Figure size = figureAtMost("dll_size_kib", "kvale.dll size", kib, 1, " KiB", SizeGoalKiB);
    size.value += " (" + std::to_string(data.nFileSizeLow) + " bytes)";
    figures->push_back(size);
  } else {
    figures->push_back(figureFailed("dll_size_kib", "kvale.dll size", "cannot read " + path));
  }

  PeTables tables;
  std::string error;
  if (!readPeFile(path, &tables, &error)) {
    figures->push_back(figureFailed("dll_imports", "kvale.dll imports", error));
    return;
  }
  std::vector<std::string> dlls;
  for (const PeImportedDll& imported : tables.imports) dlls.push_back(imported.dll);
  for (const std::string& dll : tables.delayImportDlls) dlls.push_back(dll + " (delay-loaded)");
  std::string list;
  std::string others;
  for (const std::string& dll : dlls) {
    list += (list.empty() ? "" : ", ") + dll;
    if (!isAllowedImport(dll)) others += (others.empty() ? "" : ", ") + dll;
  }
  Figure imports;
  imports.key = "dll_imports";
  imports.label = "kvale.dll imports";
  imports.value = list;
  imports.goal = "system DLLs and lsapi.dll only";
  imports.verdict = others.empty() ? GoalMet : GoalMissed;
  if (!others.empty()) imports.value += " (not allowed: " + others + ")";
  figures->push_back(imports);
}
