// The host's three configuration line-reading services, declared with plain C types so that
// code using only these (the binding-table loader) also builds natively against a test double.
#ifndef KVALE_HOST_LSAPI_LINES_H
#define KVALE_HOST_LSAPI_LINES_H

#if defined(_WIN32)
#define LSAPI_CALL __cdecl
#else
#define LSAPI_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opens the host configuration for line reading; null path = the loaded configuration.
void* LSAPI_CALL LCOpen(const char* path);
// Copies the next whole line of `key` into buffer (terminated, at most size bytes).
// Nonzero while a line was copied, 0 at the end.
int LSAPI_CALL LCReadNextConfig(void* handle, const char* key, char* buffer, int size);
int LSAPI_CALL LCClose(void* handle);

#ifdef __cplusplus
}
#endif

#endif
