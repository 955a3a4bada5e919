// The process's threads by id, those that appeared since an earlier census, and where each
// started (the module and offset of its start address): a thread left after a stop is told
// apart as the module's own or the platform's. The platform keeps some threads for the
// process's life once something first needs them: OLE's first drop target registered starts
// the RPC server's listening thread (rpcrt4.dll), which nothing ends. Shared by the tests and
// the benchmark.
#ifndef KVALE_TESTS_WINE_HARNESS_PROCESS_THREADS_H
#define KVALE_TESTS_WINE_HARNESS_PROCESS_THREADS_H

#include <windows.h>

#include <string>
#include <vector>

std::vector<DWORD> processThreadIds();

// The threads running now that `before` does not hold.
std::vector<DWORD> threadsSince(const std::vector<DWORD>& before);

// Those of `threads` whose start address lies in `module`.
std::vector<DWORD> threadsStartedIn(const std::vector<DWORD>& threads, HMODULE module);

// "rpcrt4.dll+0x36ce0" for each, joined by ", "; "?" for a thread whose start cannot be read.
std::string threadStarts(const std::vector<DWORD>& threads);

#endif
