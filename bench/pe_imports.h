// Reading and patching the import tables of a module loaded in this process.
#ifndef KVALE_BENCH_PE_IMPORTS_H
#define KVALE_BENCH_PE_IMPORTS_H

#include <windows.h>

#include <string>
#include <vector>

// Names of the DLLs the module imports from, ordinary and delay-loaded, as the image spells them.
std::vector<std::string> importedDllNames(HMODULE module);

// Replaces the module's import of `function` from `dll` (names compared without regard to case)
// with `replacement`. Returns the address the import held, or null when the module does not
// import that function by name from that DLL.
void* patchImport(HMODULE module, const char* dll, const char* function, void* replacement);

#endif
