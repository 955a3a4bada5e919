// Import and export tables of PE files, read from the file on disk (either architecture), and
// the import address slots of a module loaded in this process.
#ifndef KVALE_TESTS_HARNESS_PE_TABLES_H
#define KVALE_TESTS_HARNESS_PE_TABLES_H

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

struct PeImportedDll {
  std::string dll;
  std::vector<std::string> functions;  // by name; "#n" for an import by ordinal
};

struct PeTables {
  uint16_t machine = 0;  // IMAGE_FILE_MACHINE_I386 or IMAGE_FILE_MACHINE_AMD64
  bool isDll = false;
  std::vector<PeImportedDll> imports;
  std::vector<std::string> delayImportDlls;
  std::string exportedName;          // the name in the export directory
  std::vector<std::string> exports;  // exported names
  uint32_t exportsByOrdinalOnly = 0;  // exported functions without a name
};

// False, with a reason, when the file is not a readable PE image.
bool readPeFile(const std::string& path, PeTables* tables, std::string* error);

// One import address table slot of a loaded module.
struct ImportSlot {
  std::string dll;
  std::string function;  // empty for an import by ordinal
  void** slot;
};

std::vector<ImportSlot> importSlots(HMODULE module);

// Writes `value` into an import slot and returns what was there.
void* patchImportSlot(void** slot, void* value);

#endif
