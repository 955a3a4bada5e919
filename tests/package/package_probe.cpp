// kvale-package-probe.exe FILE: prints what a user's Windows sees of a shipped PE file, one fact
// a line, for the release archive's test to compare:
//   machine i386|amd64|0xNNNN     dll yes|no
//   export NAME                   exports-by-ordinal-only N
//   import DLL FUNCTION           delay-import DLL
//   fixed-file-version A.B.C.D    fixed-product-version A.B.C.D
//   string NAME VALUE             for each text of the version resource named below
// The tables come from the file's bytes (the test harness's reader), the version resource through
// version.dll, as a file's properties dialog reads it. Exit 1 when the file is no readable PE
// image; a file without a version resource prints no version lines.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "harness/pe_tables.h"

namespace {

const char* const VersionTexts[] = {"FileDescription",  "FileVersion", "InternalName",
                                    "OriginalFilename", "ProductName", "ProductVersion"};

const char* machineName(uint16_t machine) {
  if (machine == IMAGE_FILE_MACHINE_I386) return "i386";
  if (machine == IMAGE_FILE_MACHINE_AMD64) return "amd64";
  return nullptr;
}

void printTables(const PeTables& tables) {
  const char* machine = machineName(tables.machine);
  if (machine != nullptr) {
    printf("machine %s\n", machine);
  } else {
    printf("machine 0x%04x\n", tables.machine);
  }
  printf("dll %s\n", tables.isDll ? "yes" : "no");
  for (const std::string& name : tables.exports) printf("export %s\n", name.c_str());
  printf("exports-by-ordinal-only %u\n", (unsigned)tables.exportsByOrdinalOnly);
  for (const PeImportedDll& dll : tables.imports) {
    for (const std::string& function : dll.functions) {
      printf("import %s %s\n", dll.dll.c_str(), function.c_str());
    }
  }
  for (const std::string& dll : tables.delayImportDlls) printf("delay-import %s\n", dll.c_str());
}

void printFixedVersion(const char* label, DWORD high, DWORD low) {
  printf("%s %lu.%lu.%lu.%lu\n", label, (unsigned long)HIWORD(high), (unsigned long)LOWORD(high),
         (unsigned long)HIWORD(low), (unsigned long)LOWORD(low));
}

void printVersionResource(const char* path) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return;
  std::vector<char> info(size);
  if (!GetFileVersionInfoA(path, 0, size, info.data())) return;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueA(info.data(), "\\", (void**)&fixed, &length) && length >= sizeof *fixed) {
    printFixedVersion("fixed-file-version", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    printFixedVersion("fixed-product-version", fixed->dwProductVersionMS,
                      fixed->dwProductVersionLS);
  }
  // The texts stand under the first language and code page that the resource lists.
  WORD* translation = nullptr;
  if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", (void**)&translation, &length) ||
      length < 2 * sizeof(WORD)) {
    return;
  }
  for (const char* name : VersionTexts) {
    char query[96];
    snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", translation[0],
             translation[1], name);
    char* value = nullptr;
    if (VerQueryValueA(info.data(), query, (void**)&value, &length) && value != nullptr) {
      printf("string %s %.*s\n", name, (int)strnlen(value, length), value);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: kvale-package-probe FILE\n");
    return 2;
  }
  PeTables tables;
  std::string error;
  if (!readPeFile(argv[1], &tables, &error)) {
    fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  printTables(tables);
  printVersionResource(argv[1]);
  return 0;
}
