// The keys the module reads, for telling a likely typo from a key of another module.
#ifndef KVALE_CHECKER_CHECK_KEYS_H
#define KVALE_CHECKER_CHECK_KEYS_H

// 1 when `key` (of `length` characters) starts with "kVale" or "*kVale", without regard to case.
int looksLikeModuleKey(const char* key, int length);

// The module's key equal to `key` without regard to case, or null.
const char* knownModuleKey(const char* key, int length);

// The module's key nearest to `key` by edit distance without regard to case.
const char* nearestModuleKey(const char* key, int length);

#endif
