// Walks the import table of a module mapped in this process, whose layout is this process's own.
#include "harness/pe_tables.h"

std::vector<ImportSlot> importSlots(HMODULE module) {
  std::vector<ImportSlot> slots;
  unsigned char* base = (unsigned char*)module;
  IMAGE_DOS_HEADER* dos = (IMAGE_DOS_HEADER*)base;
  IMAGE_NT_HEADERS* nt = (IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
  IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // A module that imports nothing has zero here. Going on would read the DOS header at `base` as
  // the first descriptor.
  if (dir.VirtualAddress == 0) return slots;
  // The table carries no count that is used here: the walk stops at the first entry whose name and
  // address table are both zero.
  for (IMAGE_IMPORT_DESCRIPTOR* entry = (IMAGE_IMPORT_DESCRIPTOR*)(base + dir.VirtualAddress);
       entry->Name != 0 || entry->FirstThunk != 0; ++entry) {
    const char* dll = (const char*)(base + entry->Name);
    // The name table keeps the names after loading; the address table now holds addresses.
    IMAGE_THUNK_DATA* names = (IMAGE_THUNK_DATA*)(base + (entry->OriginalFirstThunk != 0
                                                               ? entry->OriginalFirstThunk
                                                               : entry->FirstThunk));
    IMAGE_THUNK_DATA* addresses = (IMAGE_THUNK_DATA*)(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      ImportSlot slot;
      slot.dll = dll;
      // An import by ordinal keeps a number in this field, not an offset to a name, so it must not
      // be added to `base`.
      if (!IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
        IMAGE_IMPORT_BY_NAME* byName = (IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
        slot.function = (const char*)byName->Name;
      }
      // The slot's own address is kept, not the function it holds, so that patchImportSlot can
      // write there.
      slot.slot = (void**)&addresses->u1.Function;
      slots.push_back(slot);
    }
  }
  return slots;
}

// Passing the returned pointer back in a second call undoes the patch.
void* patchImportSlot(void** slot, void* value) {
  DWORD oldProtection;
  VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &oldProtection);
  void* previous = *slot;
  *slot = value;
  // VirtualProtect fails without a place for the old protection, so the same variable serves
  // again.
  VirtualProtect(slot, sizeof(void*), oldProtection, &oldProtection);
  return previous;
}
