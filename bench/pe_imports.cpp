/*
 * Reads the headers of an image the loader has already mapped, where the module handle is the base
 * address and tables are found by adding an offset (RVA) to it. One function lists the imported
 * DLLs, the other overwrites one slot of the import address table. Both get their tables from
 * imageDirectory and treat a missing one as having no imports.
 */
#include "bench/pe_imports.h"

#include <string.h>

static const IMAGE_DATA_DIRECTORY* imageDirectory(HMODULE module, int index) {
  const BYTE* base = (const BYTE*)module;
  const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return NULL;
  const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return NULL;
  if ((DWORD)index >= nt->OptionalHeader.NumberOfRvaAndSizes) return NULL;
  const IMAGE_DATA_DIRECTORY* directory = &nt->OptionalHeader.DataDirectory[index];
  return directory->VirtualAddress != 0 ? directory : NULL;
}

std::vector<std::string> importedDllNames(HMODULE module) {
  std::vector<std::string> names;
  const BYTE* base = (const BYTE*)module;
  if (const IMAGE_DATA_DIRECTORY* dir = imageDirectory(module, IMAGE_DIRECTORY_ENTRY_IMPORT)) {
    for (const IMAGE_IMPORT_DESCRIPTOR* d = (const IMAGE_IMPORT_DESCRIPTOR*)(base + dir->VirtualAddress);
         d->Name != 0; ++d) {
      names.push_back((const char*)(base + d->Name));
    }
  }
  if (const IMAGE_DATA_DIRECTORY* dir =
          imageDirectory(module, IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT)) {
    for (const IMAGE_DELAYLOAD_DESCRIPTOR* d =
             (const IMAGE_DELAYLOAD_DESCRIPTOR*)(base + dir->VirtualAddress);
         d->DllNameRVA != 0; ++d) {
      // The suffix keeps this name from matching in patchImport, which searches the ordinary
      // import table alone.
      names.push_back(std::string((const char*)(base + d->DllNameRVA)) + " (delay-loaded)");
    }
  }
  return names;
}

void* patchImport(HMODULE module, const char* dll, const char* function, void* replacement) {
  BYTE* base = (BYTE*)module;
  const IMAGE_DATA_DIRECTORY* dir = imageDirectory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
  if (dir == NULL) return NULL;
  for (const IMAGE_IMPORT_DESCRIPTOR* d = (const IMAGE_IMPORT_DESCRIPTOR*)(base + dir->VirtualAddress);
       d->Name != 0; ++d) {
    if (_stricmp((const char*)(base + d->Name), dll) != 0) continue;
    // The loader has overwritten FirstThunk with function addresses, so the names come from the
    // parallel OriginalFirstThunk table: entry i there belongs to slot i here.
    DWORD namesRva = d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk;
    const IMAGE_THUNK_DATA* names = (const IMAGE_THUNK_DATA*)(base + namesRva);
    IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const IMAGE_IMPORT_BY_NAME* byName =
          (const IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
      if (strcmp((const char*)byName->Name, function) != 0) continue;
      void* previous = (void*)slots->u1.Function;
      DWORD protection;
      // The slot may lie in a read-only page, where a write would fault. If the protection can't
      // be changed, the import stays as it was and the caller gets null.
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                          &protection)) {
        return NULL;
      }
      slots->u1.Function = (ULONG_PTR)replacement;
      // Puts the old protection back. The last argument is passed again because VirtualProtect
      // fails without a place to store the previous value.
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      return previous;
    }
  }
  return NULL;
}
