// The INI texts that name an icon (icons/icon_ini.*) and the network rule's classification
// (icons/icon_source.*).
//
// Input: byte 0 picks the reader (bit 0: a ".url" file, else a desktop.ini) and the drives the
// platform calls remote (bits 1..7: letters 'A' + 0..6 are remote when their bit is set, from
// bit 1 for 'A'); the rest is the file's bytes, from a heap block of exactly their size.
//
// Properties: each reader returns; every value is terminated in its buffer, no longer than
// IconIniMaxValueUnits. The network scan is at least as strict as the readers: an icon location
// the reader gives that classifies as reaching the network makes the scan say so. A location
// starting (after blanks and a quote) with two slashes of either kind and a host (not \\?\ or
// \\.\), with a remote drive's letter and ':', or with a scheme other than file: always reaches
// the network; one on a local drive with no '%' never does, whatever follows.
//
// This file holds only checks: it builds without coverage (CMakeLists.txt).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "icons/icon_ini.h"
#include "icons/icon_source.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

int remoteFromMask(void* context, IconChar letter) {
  unsigned mask = *static_cast<unsigned*>(context);
  if (letter < 'A' || letter > 'G') return 0;
  return (mask >> (letter - 'A')) & 1;
}

int isSeparator(IconChar c) { return c == '\\' || c == '/'; }

void checkValue(const IconIniValue& v) {
  if (!v.present) {
    FUZZ_CHECK(v.length == 0 && v.text[0] == 0);
    return;
  }
  FUZZ_CHECK(v.length >= 0 && v.length <= IconIniMaxValueUnits);
  FUZZ_CHECK(v.text[v.length] == 0);
}

// An independent look at the start of a location: what must be refused and what must not.
void checkStart(const IconIniValue& v, unsigned* mask) {
  if (!v.present) return;
  IconSourceKind kind = classifyIconSource(v.text, v.length, remoteFromMask, mask);
  int n = 0;
  while (n < v.length && v.text[n] != 0) ++n;
  int at = 0;
  while (at < n && (v.text[at] == ' ' || v.text[at] == '\t')) ++at;
  if (at < n && v.text[at] == '"') ++at;
  while (at < n && (v.text[at] == ' ' || v.text[at] == '\t')) ++at;
  int rest = n - at;
  const IconChar* p = v.text + at;
  int hasVariable = 0;
  for (int i = at; i < n; ++i) hasVariable |= v.text[i] == '%';
  // \\?\ and \\.\ may name a local drive; any other pair of slashes is a host.
  if (rest >= 3 && isSeparator(p[0]) && isSeparator(p[1]) && p[2] != '?' && p[2] != '.') {
    FUZZ_CHECK(iconSourceReachesNetwork(kind));
  }
  if (rest >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'G') || (p[0] >= 'a' && p[0] <= 'g'))) {
    IconChar letter = p[0] >= 'a' ? static_cast<IconChar>(p[0] - 32) : p[0];
    if (remoteFromMask(mask, letter)) FUZZ_CHECK(iconSourceReachesNetwork(kind));
    // A local drive, with no variable that the shell would expand, is a local file.
    else if (!hasVariable) {
      FUZZ_CHECK(kind == IconSourceLocalDrive);
    }
  }
  if (rest >= 3 && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'))) {
    int i = 1;
    while (i < rest && ((p[i] >= 'a' && p[i] <= 'z') || (p[i] >= 'A' && p[i] <= 'Z'))) ++i;
    int isFile = i == 4 && (p[0] | 32) == 'f' && (p[1] | 32) == 'i' && (p[2] | 32) == 'l' &&
                 (p[3] | 32) == 'e';
    if (i >= 2 && i < rest && p[i] == ':' && !isFile) FUZZ_CHECK(iconSourceReachesNetwork(kind));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int isUrl = data[0] & 1;
  unsigned mask = data[0] >> 1;
  size_t length = size - 1;
  unsigned char* bytes = static_cast<unsigned char*>(malloc(length == 0 ? 1 : length));
  memcpy(bytes, data + 1, length);

  IconSourceKind kind = IconSourceNone;
  int network = iconIniReachesNetwork(bytes, length, isUrl, remoteFromMask, &mask, &kind);
  FUZZ_CHECK(network == iconSourceReachesNetwork(kind));
  FUZZ_CHECK(network == 0 || kind != IconSourceNone);

  if (isUrl) {
    static UrlFileIcon url;
    readUrlFileIcon(bytes, length, &url);
    checkValue(url.iconFile);
    checkValue(url.url);
    checkStart(url.iconFile, &mask);
    if (url.iconFile.present &&
        iconSourceReachesNetwork(
            classifyIconSource(url.iconFile.text, url.iconFile.length, remoteFromMask, &mask))) {
      FUZZ_CHECK(network);
    }
  } else {
    static FolderIniIcon folder;
    readFolderIniIcon(bytes, length, &folder);
    checkValue(folder.iconResource);
    checkValue(folder.iconFile);
    checkStart(folder.iconFile, &mask);
    if (folder.iconFile.present &&
        iconSourceReachesNetwork(
            classifyIconSource(folder.iconFile.text, folder.iconFile.length, remoteFromMask, &mask))) {
      FUZZ_CHECK(network);
    }
    if (folder.iconResource.present && folder.iconResource.text[0] != '@') {
      // The scan takes the ",index" off; the start decides all the same.
      checkStart(folder.iconResource, &mask);
    }
  }
  free(bytes);
  return 0;
}
