// The keys the module reads, for telling a likely typo from a key of another module.
#ifndef KVALE_CHECKER_CHECK_KEYS_H
#define KVALE_CHECKER_CHECK_KEYS_H

enum { NearestKeyCount = 3, NearestKeysTextSize = 120 };

// 1 when `key` (of `length` characters) starts with "kVale" or "*kVale", without regard to case.
int looksLikeModuleKey(const char* key, int length);

// The module's key equal to `key` without regard to case, or null.
const char* knownModuleKey(const char* key, int length);

// The slip distance from `key` to one of the module's keys, in quarters of an edit: case is no
// slip, a missing or extra leading "*" and the missing "M" before "Button" or "Wheel" of a binding
// key cost 1, a character missing at the end (a cut-short key) 3, any other edit 4.
int keySlipDistance(const char* key, int length, const char* known);

// Up to NearestKeyCount module keys nearest to `key` by slip distance, nearest first (the module's
// order among equals), those within half an edit of the nearest. Gives how many.
int nearestModuleKeys(const char* key, int length, const char** nearest);

// "nearest: A, B" for a key that is not the module's; when the nearest is a binding key that
// `key` spells without its star: "nearest: *kValeMButton1 (binding keys begin with *)".
void describeNearestKeys(const char* key, int length, char* buffer, int size);

#endif
